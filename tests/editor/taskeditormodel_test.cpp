// The task editor's model: copy-type tokens, names, lists, Done, and the options clean-up.

#include "fakeplatform.h"
#include "taskdescription.h"
#include "taskeditormodel.h"
#include "temptree.h"
#include "volumetag.h"

#include <gtest/gtest.h>

using namespace tarnwick;

// Each choice reads just its own box: Synchronize the remove box, Copy and Move each their own
// rename box, and MutualSynchronize none. The boxes of the other choices keep their state on the
// page, so a row that sets them checks that they stay out of the tokens.
TEST(CopyTypeTokens, OnlyTheChosenTypesBoxCounts)
{
    struct Case
    {
        // After the choice come the remove box, Copy's rename box and Move's rename box. So {Copy,
        // true, false, true} gives a bare "[Cop]": the two boxes that are on belong to other
        // choices.
        CopyTypePage page;
        const char *tokens;
    };
    const Case cases[] = {
        {{CopyTypeChoice::Synchronize, false, true, true}, "[Syn]"},
        {{CopyTypeChoice::Synchronize, true, false, false}, "[Syn][Rem]"},
        {{CopyTypeChoice::MutualSynchronize, true, true, true}, "[Mut]"},
        {{CopyTypeChoice::Copy, true, true, false}, "[Cop][Ren]"},
        {{CopyTypeChoice::Copy, true, false, true}, "[Cop]"},
        {{CopyTypeChoice::Move, true, true, false}, "[Mov]"}, // the copy box does not leak
        {{CopyTypeChoice::Move, false, false, true}, "[Mov][Ren]"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(buildCopyTypeTokens(c.page), c.tokens) << c.tokens;
}

// A trailing separator does not count as a component: "/mnt/photos/" and "/mnt/photos" both give
// "photos". An extension stays in the name, as in "notes.txt".
TEST(TaskNames, FromPaths)
{
    struct Case
    {
        const char *path;
        const char *taskName;
        const char *lastComponent;
    };
    const Case cases[] = {
#ifdef _WIN32
        {"C:\\", "C", ""}, // a drive root: its letter names the task
        {"D:", "D", ""},
        {"C:\\home", "home", "home"},
        {"C:\\mnt\\photos\\", "photos", "photos"},
        {"C:/a/notes.txt", "notes.txt", "notes.txt"},
        {"\\\\server\\share\\My Music", "My Music", "My Music"},
#else
        {"/", "/", ""},
        {"/home", "home", "home"},
        {"/mnt/photos", "photos", "photos"},
        {"/mnt/photos/", "photos", "photos"},
        {"/a/notes.txt", "notes.txt", "notes.txt"},
        {"/ab", "ab", "ab"}, // short paths are not roots here
        {"/x/My Music", "My Music", "My Music"},
#endif
    };
    for (const Case &c : cases) {
        // The two functions part at a root: "/" still names a task "/", but it has no last
        // component, so the second one gives an empty text.
        EXPECT_EQ(taskNameFromPath(c.path), c.taskName) << c.path;
        EXPECT_EQ(lastPathComponent(c.path), c.lastComponent) << c.path;
    }
}

// Two paths overlap when they are the same or when either lies inside the other, so the order of
// the arguments does not matter.
TEST(Paths, OverlapAndLineBreaks)
{
    struct Case
    {
        const char *a;
        const char *b;
        bool overlap;
    };
    // The comparison goes by whole components, not by leading text: "/data/src2" begins with
    // "/data/src" and is still a separate folder. A ".." is resolved first, so
    // "/data/other/../src/x" counts as "/data/src/x", which lies inside "/data/src".
    const Case cases[] = {
        {"/data/src", "/data/src", true},
        {"/data/src", "/data/src/", true},
        {"/data/src", "/data/src/backup", true},
        {"/data/src/inner", "/data/src", true},
        {"/data/src", "/data/other/../src/x", true},
        {"/", "/data", true},
        {"/data/src", "/data/src2", false},
        {"/data/src", "/data/sr", false},
        {"/data/a", "/data/b", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pathsOverlap(c.a, c.b), c.overlap) << c.a << " / " << c.b;

    // Either line break character is enough by itself, wherever it stands in the path; other
    // control characters such as a tab do not count.
    EXPECT_TRUE(holdsLineBreak("/a/b\nc"));
    EXPECT_TRUE(holdsLineBreak("/a/b\rc"));
    EXPECT_FALSE(holdsLineBreak("/a/b\tc"));
}

// Commas become ";", runs of ";", "." or "*" shrink to one, and spaces and dots at the ends of an
// entry go. " .mp3, .wma ;txt " thus becomes "mp3;wma;txt", and "...txt" first shrinks to ".txt"
// and then loses its dot. Case is kept and entries that differ only in case are not merged.
TEST(NormalizeNameList, Steps)
{
    struct Case
    {
        const char *in;
        const char *out;
    };
    const Case cases[] = {
        {"", ""},
        {" .mp3, .wma ;txt ", "mp3;wma;txt"},
        {"...txt", "txt"},
        {"   ", ""},
        {".", ""},
        {" . ", ""},
        {"..", ""},
        {"\t a.txt;b.txt\r\n", "a.txt;b.txt"},
        {"a,,b", "a;b"},
        {"a;;;;b", "a;b"},
        {"a ;  ;b", "a;;b"},        // an entry of spaces leaves two ";" side by side
        {";a;", ";a;"},             // leading and trailing ";" stay
        {"my file;x", "my file;x"}, // spaces inside an entry stay
        {"a.;.b", "a;b"},
        {"***.tmp", "*.tmp"},
        {"a..b", "a.b"},
        {".bashrc", "bashrc"},
        {"Temp;TEMP", "Temp;TEMP"},
    };
    // The quotes around the input make leading and trailing blanks visible when a row fails.
    for (const Case &c : cases)
        EXPECT_EQ(NormalizeNameList(c.in), c.out) << '"' << c.in << '"';
}

TEST(SourceOptions, StoredTextsInTokenOrder)
{
    struct Case
    {
        const char *name;
        TaskOptions fields;
        const char *stored;
    };
    TaskOptions empty;
    TaskOptions example;
    // The second value of a filter adds the "w" to its token: this one is stored as
    // "[Liw]a.txt;b.txt", while {"x", false} further down becomes "[Li]x".
    example.nameInclude = {"a.txt;b.txt", true};
    example.typeExclude = "tmp";
    example.excludeSystem = true;
    example.excludeHidden = true;
    TaskOptions readOnly;
    readOnly.excludeReadOnly = true;
    // Fills most fields at once to pin the order of the stored text: name lists first, then types,
    // then folders, with the exclusion flags at the end and system before read-only.
    TaskOptions all;
    all.folderExclude = {"Temp;Cache", true};
    all.folderInclude = {"Docs", false};
    all.typeInclude = " .mp3, .wma ";
    all.nameExclude = {"*.bak", false};
    all.nameInclude = {"x", false};
    all.excludeReadOnly = true;
    all.excludeSystem = true;
    // Both fields hold text that cleans to nothing, so neither leaves a token. The filter's flag
    // is on, but without a list there is nothing for it to apply to and it is not stored.
    TaskOptions blankFields;
    blankFields.nameInclude = {"   ", true};
    blankFields.typeInclude = ".";
    const Case cases[] = {
        {"empty", empty, "[FD]"},
        {"example", example, "[FD][Liw]a.txt;b.txt[Te]tmp[Es][Eh]"},
        {"read-only", readOnly, "[FD][Er]"},
        {"all", all, "[FD][Li]x[Le]*.bak[Ti]mp3;wma[Di]Docs[Dew]Temp;Cache[Es][Er]"},
        {"blank", blankFields, "[FD]"},
    };
    for (const Case &c : cases) {
        // A copy is needed because the call below cleans the fields in place: " .mp3, .wma " comes
        // back as "mp3;wma", and the checks after it compare with that cleaned text.
        TaskOptions fields = c.fields;
        // The old text gives just its kind, "[FD]". Its "[Ti]old" must vanish, since the other
        // tokens are built from the fields alone; a leftover would show in each row.
        const std::string stored = buildSourceAttributes("[FD][Ti]old", fields);
        EXPECT_EQ(stored, c.stored) << c.name;
        // Reading the text back gives the cleaned fields.
        const TaskOptions back = sourceOptionsFromAttributes(stored);
        // Compares the list without its flag: in the blank row the flag was set on, and the stored
        // "[FD]" has no way to carry it.
        EXPECT_EQ(back.nameInclude.list, fields.nameInclude.list) << c.name;
        EXPECT_EQ(back.typeInclude, fields.typeInclude) << c.name;
        // A filter that is off leaves no token, so reading back gives a default filter; one that
        // is on must return with list and flag intact.
        EXPECT_EQ(back.folderExclude,
                  fields.folderExclude.isOn() ? fields.folderExclude : NameFilter{})
            << c.name;
        EXPECT_EQ(back.excludeReadOnly, fields.excludeReadOnly) << c.name;
    }
}

// --- The model in use --------------------------------------------------------------

namespace {

// Builds an entry that is unchecked and already run, the opposite of what done() must hand out. A
// test that finds checked and New in a result therefore knows that done() set them.
TaskEntry task(const std::string &name, const std::string &source, const std::string &target,
               const std::string &options, const std::string &lastRun = {})
{
    TaskEntry entry;
    entry.name = name;
    entry.source = source;
    entry.target = target;
    entry.options = options;
    entry.lastRun = lastRun;
    entry.checked = false;
    entry.state = TaskState::RanOver;
    return entry;
}

} // namespace

// The framework builds a new fixture for each test, so no box, list or name carries over from one
// test to another. Within a test the model keeps its state between calls, and several tests rely
// on that.
class EditorModelTest : public ::testing::Test
{
protected:
    FakePlatform platform;
    TaskEditorModel model;
};

TEST_F(EditorModelTest, TwoSourcesThreeTargetsGiveSixTasksSourceMajor)
{
    model.prepareForNew();
    // The rename box is not touched here, yet "[Ren]" is expected below: a new model starts with
    // Copy's rename box on.
    model.copyTypePage().choice = CopyTypeChoice::Copy;
    // next() turns the copy type page into tokens, which done() later puts in front of each
    // source's attributes. The choice must therefore be made before this call.
    model.next();
    EXPECT_EQ(model.addSourceFolder("/data/b-src"), AddOutcome::Added);
    EXPECT_EQ(model.taskName(), "b-src");
    // Taking the name from the first source also turns automatic naming off; that is why the
    // second source leaves the box alone.
    EXPECT_FALSE(model.nameFromPath());
    EXPECT_EQ(model.addSourceFile("/data/A-file.txt"), AddOutcome::Added);
    EXPECT_EQ(model.taskName(), "b-src"); // the first added source named the box
    // Finds the source by its path, because its position need not follow the order of adding.
    model.setSourceAttributes(model.sourceIndex("/data/b-src"), "[FD][Ti]mp3");
    for (const char *target : {"/t/z", "/t/m", "/t/a"})
        EXPECT_EQ(model.addTarget(target), AddOutcome::Added);
    // With automatic naming on again, each task is named after its own source. Left off, the text
    // of the name box, "b-src", would name the tasks of both sources.
    model.setNameFromPath(true);

    // The text passed in is the last run time of an edited task. This is a new one, so it must not
    // turn up in any result.
    const DoneResult result = model.done(platform, "ignored");
    ASSERT_EQ(result.check, DoneCheck::Ok);
    EXPECT_FALSE(result.firstReplacesEdited);
    std::vector<std::string> seen;
    for (const TaskEntry &t : result.tasks) {
        seen.push_back(t.name + " " + t.source + " " + t.target + " " + t.options);
        EXPECT_EQ(t.state, TaskState::New);
        EXPECT_TRUE(t.checked);
        EXPECT_EQ(t.lastRun, "");
    }
    // Sources form the outer loop and targets the inner one, both sorted: the targets went in as
    // z, m, a and come out as a, m, z. The file source gets "[FL]" by itself, and the "[Ti]mp3"
    // set on the folder stays with the folder.
    const std::vector<std::string> expected = {
        "A-file.txt /data/A-file.txt /t/a [Cop][Ren][FL]",
        "A-file.txt /data/A-file.txt /t/m [Cop][Ren][FL]",
        "A-file.txt /data/A-file.txt /t/z [Cop][Ren][FL]",
        "b-src /data/b-src /t/a [Cop][Ren][FD][Ti]mp3",
        "b-src /data/b-src /t/m [Cop][Ren][FD][Ti]mp3",
        "b-src /data/b-src /t/z [Cop][Ren][FD][Ti]mp3",
    };
    EXPECT_EQ(seen, expected);
}

TEST_F(EditorModelTest, ListsSkipDuplicatesAndRefuseLineBreaks)
{
    model.prepareForNew();
    EXPECT_EQ(model.addSourceFolder("/a"), AddOutcome::Added);
    EXPECT_EQ(model.addSourceFolder("/a"), AddOutcome::AlreadyListed);
    // Files and folders share one list, so a path already added as a folder cannot be added again
    // as a file.
    EXPECT_EQ(model.addSourceFile("/a"), AddOutcome::AlreadyListed);
    EXPECT_EQ(model.addSourceFolder("/A"), AddOutcome::Added); // exact text, case counts
    EXPECT_EQ(model.addSourceFolder("/x\ny"), AddOutcome::RefusedLineBreak);
    EXPECT_EQ(model.addTarget("/t\r"), AddOutcome::RefusedLineBreak);
    EXPECT_EQ(model.addSourceFolder(""), AddOutcome::Empty);
    EXPECT_EQ(model.sources().size(), 2u);
    EXPECT_TRUE(model.targets().empty());

    model.addTarget("/t/b");
    model.addTarget("/t/a");
    model.addTarget("/t/c");
    // The indices refer to the sorted list /t/a, /t/b, /t/c as it stood before the call, in any
    // order. Removing 2 and 0 leaves /t/b, and 7 lies past the end and is ignored.
    model.removeTargets({2, 0, 7});
    EXPECT_EQ(model.targets(), std::vector<std::string>{"/t/b"});
}

// done() reports the first check that fails: name, source, target, then overlap. The test cures
// one failure at a time, so each step also shows that the checks before it pass.
TEST_F(EditorModelTest, DoneChecksInOrder)
{
    model.prepareForNew();
    model.next();
    model.setTaskName("x");
    model.setTaskName(""); // clearing the box turns automatic naming on again
    EXPECT_TRUE(model.nameFromPath());
    model.setNameFromPath(false);
    // An empty name is an error just when automatic naming is off. With it on, the same empty box
    // gets past this check and the missing source is reported instead.
    EXPECT_EQ(model.done(platform, {}).check, DoneCheck::NameEmpty);
    model.setNameFromPath(true);
    EXPECT_EQ(model.done(platform, {}).check, DoneCheck::NoSource);
    model.addSourceFolder("/data/src");
    EXPECT_EQ(model.done(platform, {}).check, DoneCheck::NoTarget);
    model.addTarget("/data/src/backup");
    // On an overlap the result names the clashing pair and holds no tasks, so a caller has nothing
    // to add by mistake.
    const DoneResult overlap = model.done(platform, {});
    EXPECT_EQ(overlap.check, DoneCheck::SourceTargetOverlap);
    EXPECT_EQ(overlap.overlapSource, "/data/src");
    EXPECT_EQ(overlap.overlapTarget, "/data/src/backup");
    EXPECT_TRUE(overlap.tasks.empty());
    model.removeTargets({0});
    model.addTarget("/data/dst");
    EXPECT_EQ(model.done(platform, {}).check, DoneCheck::Ok);
}

TEST_F(EditorModelTest, FillFromTask)
{
    struct Case
    {
        TaskEntry task;
        CopyTypeChoice choice;
        bool removeExtras;
        const char *attributes;
        bool tagged;
    };
    // The attributes column is what remains once the copy type, "[Rem]" and "[Ren]" are cut out:
    // "[Syn][Rem][FD][Ti]mp3[Es]" leaves "[FD][Ti]mp3[Es]".
    const Case cases[] = {
        {task("n", "/s", "/t", "[Cop][Ren][FL]"), CopyTypeChoice::Copy, false, "[FL]", false},
        {task("n", "[LBL]/s", "/t", "[Syn][Rem][FD][Ti]mp3[Es]"), CopyTypeChoice::Synchronize, true,
         "[FD][Ti]mp3[Es]", true},
        {task("n", "/s", "[X]/t", "[Mut][FD]"), CopyTypeChoice::MutualSynchronize, false, "[FD]",
         false},
        {task("n", "/s", "/t", "[Mov][FD][Li]a"), CopyTypeChoice::Move, false, "[FD][Li]a", false},
    };
    for (const Case &c : cases) {
        // Turned on before each fill, so the rows without "[Rem]" prove that filling clears the
        // box and does not merely leave it.
        model.copyTypePage().removeExtras = true;
        model.fillFromTask(c.task);
        EXPECT_EQ(model.copyTypePage().choice, c.choice) << c.task.options;
        EXPECT_EQ(model.copyTypePage().removeExtras, c.removeExtras) << c.task.options;
        ASSERT_EQ(model.sources().size(), 1u);
        EXPECT_EQ(model.sources()[0].path, "/s");
        EXPECT_EQ(model.sources()[0].attributes, c.attributes);
        EXPECT_EQ(model.targets(), std::vector<std::string>{"/t"});
        // A label is cut from either path, but the source alone decides the tag box: "[X]/t" loses
        // its label and the box still stays off.
        EXPECT_EQ(model.addVolumeTag(), c.tagged) << c.task.source;
        EXPECT_EQ(model.taskName(), "n");
        EXPECT_FALSE(model.nameFromPath());
    }
    // The rename box of move follows "[Ren]"; the copy box keeps its state meanwhile.
    model.copyTypePage().renameOnCopy = true;
    model.fillFromTask(task("n", "/s", "/t", "[Mov][FD]"));
    EXPECT_FALSE(model.copyTypePage().renameOnMove);
    EXPECT_TRUE(model.copyTypePage().renameOnCopy);
    // No copy type token at all: the choice stays as it was.
    model.fillFromTask(task("n", "/s", "/t", "[FD]"));
    // Move is what the fill just before this one left behind.
    EXPECT_EQ(model.copyTypePage().choice, CopyTypeChoice::Move);
}

TEST_F(EditorModelTest, EditWritesOverFirstKeepingItsLastRunAndAppendsTheRest)
{
    model.fillFromTask(task("Photos", "/p/src", "/p/dst1", "[Syn][FD][Eh]", "2024-01-01 10:00:00"));
    model.setEditInPlace(true);
    // Needed in an edit too: without it there are no copy type tokens to write in front of the
    // attributes.
    model.next();
    model.addTarget("/p/dst2");
    // The edited task's last run time goes to the first result alone. The task for the added
    // target has never run, so its time stays empty.
    const DoneResult result = model.done(platform, "2024-01-01 10:00:00");
    ASSERT_EQ(result.check, DoneCheck::Ok);
    EXPECT_TRUE(result.firstReplacesEdited);
    ASSERT_EQ(result.tasks.size(), 2u);
    EXPECT_EQ(result.tasks[0].target, "/p/dst1");
    EXPECT_EQ(result.tasks[0].lastRun, "2024-01-01 10:00:00");
    EXPECT_EQ(result.tasks[0].state, TaskState::New);
    EXPECT_TRUE(result.tasks[0].checked);
    EXPECT_EQ(result.tasks[1].target, "/p/dst2");
    EXPECT_EQ(result.tasks[1].lastRun, "");
    for (const TaskEntry &t : result.tasks) {
        // The source folder is called "src", but filling from a task turned automatic naming off,
        // so the name given to the task is used for both targets.
        EXPECT_EQ(t.name, "Photos");
        EXPECT_EQ(t.options, "[Syn][FD][Eh]");
    }
}

TEST_F(EditorModelTest, VolumeTagsEachPathWithItsOwnLabelAtDone)
{
    TempTree tree;
    // Declares folders of the temporary tree to be volumes, one with a label and one without, so
    // the test needs no real disks.
    platform.addVolume(tree.path("usb"), "STICK", "FAT32");
    platform.addVolume(tree.path("disk"), "", "EXT4");
    tree.folder("usb/src");
    tree.folder("disk/dst");
    model.fillFromTask(
        task("n", "[OLD]" + tree.path("usb/src"), tree.path("disk/dst"), "[Syn][FD]"));
    // The stale "[OLD]" does no more than switch the tag box on. done() then looks up each path's
    // present label, which gives "[STICK]" for the source.
    EXPECT_TRUE(model.addVolumeTag());
    model.setEditInPlace(false);
    model.next();
    const DoneResult result = model.done(platform, {});
    ASSERT_EQ(result.tasks.size(), 1u);
    EXPECT_EQ(result.tasks[0].source, "[STICK]" + tree.path("usb/src"));
    // A volume without a label still gets a tag, an empty "[]".
    EXPECT_EQ(result.tasks[0].target, "[]" + tree.path("disk/dst"));
}

TEST_F(EditorModelTest, NameBoxRuleAndNewKeepsTheOptionBoxes)
{
    // Sets one value that prepareForNew() must reset, the choice, and two that it must keep,
    // Move's rename box and the volume tag box.
    model.copyTypePage().renameOnMove = false;
    model.copyTypePage().choice = CopyTypeChoice::Move;
    model.setAddVolumeTag(true);
    model.prepareForNew();
    EXPECT_EQ(model.copyTypePage().choice, CopyTypeChoice::Synchronize);
    EXPECT_FALSE(model.copyTypePage().renameOnMove);
    EXPECT_TRUE(model.addVolumeTag());
    EXPECT_TRUE(model.nameFromPath());

    model.addSourceFolder("/"); // the root has no name to give the box
    EXPECT_EQ(model.taskName(), "");
    EXPECT_TRUE(model.nameFromPath());
    model.setTaskName("t");
    EXPECT_FALSE(model.nameFromPath());

    // Previous empties the tokens; the next Next takes the new choice.
    model.next();
    EXPECT_EQ(model.copyTypeTokens(), "[Syn]");
    model.previous();
    EXPECT_EQ(model.copyTypeTokens(), "");
    model.copyTypePage().choice = CopyTypeChoice::Move;
    model.next();
    EXPECT_EQ(model.copyTypeTokens(), "[Mov]");
}

// An option string is read one way everywhere: the copy type that runs is the one the
// details text names and the one the editor opens on, and the editor writes it back so.
TEST_F(EditorModelTest, OptionStringsAgreeAcrossDecodingDetailsAndEditor)
{
    struct Case
    {
        const char *options;
        CopyType runs;
        const char *copyTypeText;
        const char *optionText;
    };
    // Several rows hold more than one copy type, and the winner does not depend on position:
    // "[Syn]" beats the "[Mov]" before it, and "[Cop]" beats "[Mov]". "[Rem]" and "[Ren]" count
    // just with a type that uses them, so "[Mut][Rem]" has no special option.
    const Case cases[] = {
        {"[Syn][Rem][FD]", CopyType::Synchronize, "Synchronize target with source",
         "Remove target  files or folder if no same filename in source folder"},
        {"[Cop][Mut][FD]", CopyType::MutualSynchronize, " Mutual synchronize", "no special option"},
        {"[Mov][Ren][Syn][FD]", CopyType::Synchronize, "Synchronize target with source",
         "no special option"},
        {"[Cop][Mov][Ren][FL]", CopyType::Copy, " Copy source file or folder to target  folder",
         " Rename automatically if a filename is existing"},
        {"[Mut][Rem][FD]", CopyType::MutualSynchronize, " Mutual synchronize", "no special option"},
        {"[Mov][FD]", CopyType::Move, "Move source file or folder to target folder",
         "no special option"},
    };
    for (const Case &c : cases) {
        const TaskEntry entry = task("n", "/s", "/t", c.options);
        const TaskOptions decoded = DecodeTaskOptions(c.options);
        EXPECT_EQ(decoded.copyType, c.runs) << c.options;

        const auto rows = describeTask(entry);
        // Finds a row by its label, so the test does not depend on the order of the rows. A
        // missing label gives "(no row)", which shows up in the failure text.
        const auto row = [&rows](const std::string &label) {
            for (const TaskDetail &detail : rows)
                if (detail.label == label)
                    return detail.value;
            return std::string("(no row)");
        };
        EXPECT_EQ(row("Copy Type"), c.copyTypeText) << c.options;
        EXPECT_EQ(row("Options"), c.optionText) << c.options;

        model.fillFromTask(entry);
        // Compares meanings and not texts, because the editor drops the losing tokens:
        // "[Cop][Mut][FD]" is written back as "[Mut][FD]". The rows share one model, so this also
        // shows that boxes set by an earlier row do not spoil a later one.
        const TaskOptions written = DecodeTaskOptions(buildCopyTypeTokens(model.copyTypePage()) +
                                                      model.sources()[0].attributes);
        EXPECT_EQ(written.copyType, decoded.copyType) << c.options;
        EXPECT_EQ(written.removeExtras, decoded.removeExtras) << c.options;
        EXPECT_EQ(written.renameOnCollision, decoded.renameOnCollision) << c.options;
        EXPECT_EQ(written.sourceKind, decoded.sourceKind) << c.options;
    }
}
