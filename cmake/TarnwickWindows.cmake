# What a Windows build of the programs needs beyond the sources: which C++ run-time each
# program uses, the Qt and compiler DLLs laid beside the programs that link Qt, the
# environment of the window tests (under Wine when cross-built) and the deployable folder.
# On other systems the functions only do what is common to both.

# One C++ run-time per process. A program that links Qt uses the compiler's libstdc++,
# libgcc and winpthread DLLs as Qt does (TARNWICK_SHARED_RUNTIME on the target); every other
# program carries them inside, so it starts with no DLL beside it.
if(WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_link_options(
        "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:TARNWICK_SHARED_RUNTIME>>>:-static;-static-libgcc;-static-libstdc++>")
endif()

# The compiler's run-time DLLs, as its own library search finds them.
function(tarnwick_compiler_runtime_dlls out)
    set(found)
    foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                        OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
            message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not find ${dll}")
        endif()
        get_filename_component(path "${path}" REALPATH)
        list(APPEND found "${path}")
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# Commands that lay the run-time of a Qt program into folder: Qt's DLLs, the compiler's
# DLLs, the windows platform plugin and the Windows styles (what windeployqt lays out).
# TEST adds QtTest and the offscreen platform the window tests run on.
function(tarnwick_qt_runtime_commands out folder)
    cmake_parse_arguments(arg "TEST" "" "" ${ARGN})
    tarnwick_compiler_runtime_dlls(dlls)
    list(APPEND dlls $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>)
    set(platforms $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>)
    if(arg_TEST)
        list(APPEND dlls $<TARGET_FILE:Qt6::Test>)
        list(APPEND platforms $<TARGET_FILE:Qt6::QOffscreenIntegrationPlugin>)
    endif()
    set(commands
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}/platforms ${folder}/styles
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${dlls} ${folder}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${platforms} ${folder}/platforms
        COMMAND ${CMAKE_COMMAND} -E copy_if_different
                $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> ${folder}/styles)
    set(${out} ${commands} PARENT_SCOPE)
endfunction()

# A program that links Qt. On Windows it shares Qt's C++ run-time, and every build lays that
# run-time beside it, so it starts where it was built. TEST: a window test program.
function(tarnwick_qt_program target)
    if(NOT WIN32)
        return()
    endif()
    set_target_properties(${target} PROPERTIES TARNWICK_SHARED_RUNTIME ON)
    tarnwick_qt_runtime_commands(commands $<TARGET_FILE_DIR:${target}> ${ARGN})
    add_custom_command(TARGET ${target} POST_BUILD ${commands} VERBATIM)
endfunction()

# A window test: a Qt Test program run offscreen. Wine does not hand QT_* variables to the
# Windows side; its WINE prefix does, and QtTest's output would otherwise go to the debug
# channel.
function(tarnwick_window_test name)
    tarnwick_qt_program(${name} TEST)
    add_test(NAME ${name} COMMAND ${name})
    if(CMAKE_CROSSCOMPILING AND WIN32)
        set(environment "WINEQT_QPA_PLATFORM=offscreen;WINEQT_FORCE_STDERR_LOGGING=1;TZ=UTC")
        # Offscreen, Qt reads fonts from one folder, which a Windows system under Wine lacks;
        # without any, text has no width and the layout tests measure nothing.
        find_path(TARNWICK_TEST_FONT_DIR NAMES DejaVuSans.ttf tahoma.ttf
                  PATHS /usr/share/fonts/truetype/dejavu /usr/share/wine/fonts
                  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
        if(TARNWICK_TEST_FONT_DIR)
            string(APPEND environment ";WINEQT_QPA_FONTDIR=Z:${TARNWICK_TEST_FONT_DIR}")
        endif()
    else()
        set(environment "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;TZ=UTC")
    endif()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 300)
endfunction()

# `windows-dist`: the folder a Windows user unpacks and runs, in dist/ of the build folder:
# both programs with the run-time of the desktop program.
function(tarnwick_windows_dist)
    if(NOT WIN32 OR NOT TARGET tarnwick OR NOT TARGET tarnwick-cli)
        return()
    endif()
    set(folder ${CMAKE_BINARY_DIR}/dist)
    tarnwick_qt_runtime_commands(commands ${folder})
    # The programs and the compiler's DLLs carry debug information, which a user's copy
    # does without (Qt's DLLs come stripped).
    set(strip)
    if(CMAKE_STRIP)
        set(strip COMMAND ${CMAKE_STRIP} --strip-debug ${folder}/tarnwick.exe
                          ${folder}/tarnwick-cli.exe ${folder}/libstdc++-6.dll
                          ${folder}/libgcc_s_seh-1.dll ${folder}/libwinpthread-1.dll)
    endif()
    add_custom_target(windows-dist
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${folder}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
        COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:tarnwick> $<TARGET_FILE:tarnwick-cli>
                ${folder}
        ${commands}
        ${strip}
        COMMENT "Laying out ${folder}"
        VERBATIM)
    add_dependencies(windows-dist tarnwick tarnwick-cli)
endfunction()
