/*
 * Pins the text form of a task's options in both directions: a string of bracketed tokens is
 * decoded into a TaskOptions, and a TaskOptions is encoded back into tokens. The cases start with
 * looking up single tokens, go on to decoding whole strings, then to encoding, and a round trip
 * joins the two directions. Most expectations compare whole structs or whole strings, so a field
 * set by mistake fails as surely as one left out. The last test covers the words for task states.
 * The tests share no state and touch no files.
 */
#include "taskentry.h"

#include <gtest/gtest.h>

using namespace tarnwick;

namespace {

// Every field but the copy type keeps its default, so a test sets just the fields it is about.
TaskOptions optionsWith(CopyType type)
{
    TaskOptions options;
    options.copyType = type;
    return options;
}

} // namespace

TEST(OptionString, TokenValueRunsToNextBracketOrEnd)
{
    struct Case
    {
        const char *options;
        const char *token;
        const char *value;
    };
    // A value ends at the next opening bracket, whatever follows it: "[Li]a[1].txt" gives "a", so
    // a name holding a bracket is cut short. A missing token and a token with no value both give
    // "", and of two equal tokens the first one counts.
    const Case cases[] = {
        {"[Cop][FD][Ti]mp3;wma[Es]", "[Ti]", "mp3;wma"},
        {"[Mov][FD][Te]c", "[Te]", "c"},
        {"[Cop][FD][Ti]", "[Ti]", ""},
        {"[Cop][FD][Ti][Es]", "[Ti]", ""},
        {"[Cop][FD][Li]a[1].txt", "[Li]", "a"},
        {"[Cop][FD]", "[Ti]", ""},
        {"[Cop][FD][Ti]one[Ti]two", "[Ti]", "one"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TokenValue(c.options, c.token), c.value) << c.options << " " << c.token;
}

TEST(OptionString, HasTokenIsExactAndCaseSensitive)
{
    EXPECT_TRUE(HasToken("[Syn][Rem][FD]", "[Rem]"));
    EXPECT_FALSE(HasToken("[Syn][rem][FD]", "[Rem]"));
    // The closing bracket is part of the token looked for, which is what keeps "[Li]" from being
    // found in "[Liw]".
    EXPECT_FALSE(HasToken("[Syn][FD][Liw]x", "[Li]"));
    EXPECT_TRUE(HasToken("[Syn][FD][Li]x", "[Li]"));
}

TEST(OptionString, DecodesTheCommonStrings)
{
    // The source kind is not set here although the string says [FD]: a default TaskOptions already
    // means a folder source.
    TaskOptions mirror;
    mirror.copyType = CopyType::Synchronize;
    mirror.removeExtras = true;
    EXPECT_EQ(DecodeTaskOptions("[Syn][Rem][FD]"), mirror);

    TaskOptions file;
    file.copyType = CopyType::Copy;
    file.renameOnCollision = true;
    file.sourceKind = SourceKind::File;
    EXPECT_EQ(DecodeTaskOptions("[Cop][Ren][FL]"), file);

    TaskOptions moved;
    moved.copyType = CopyType::Move;
    moved.typeInclude = "mp3;wma";
    moved.folderExclude = {"temp;cache", false};
    moved.excludeSystem = true;
    moved.excludeHidden = true;
    EXPECT_EQ(DecodeTaskOptions("[Mov][FD][Ti]mp3;wma[De]temp;cache[Es][Eh]"), moved);
}

TEST(OptionString, CopyTypeTakesFirstInFixedOrderAndModifiersOnlyWithTheirType)
{
    // The place in the string does not count: [Syn] wins although [Mov] stands before it. A
    // modifier that does not belong to the chosen type is ignored without an error, as with [Rem]
    // under [Cop].
    EXPECT_EQ(DecodeTaskOptions("[Mov][Syn][FD]").copyType, CopyType::Synchronize);
    EXPECT_EQ(DecodeTaskOptions("[Cop][Mut][FD]").copyType, CopyType::MutualSynchronize);
    EXPECT_EQ(DecodeTaskOptions("[FD]").copyType, CopyType::None);
    EXPECT_FALSE(DecodeTaskOptions("[Cop][Rem][FD]").removeExtras);
    EXPECT_FALSE(DecodeTaskOptions("[Syn][Ren][FD]").renameOnCollision);
    EXPECT_TRUE(DecodeTaskOptions("[Mov][Ren][FD]").renameOnCollision);
}

TEST(OptionString, WholeNameVariantWinsOverPlainToken)
{
    const TaskOptions only = DecodeTaskOptions("[Syn][FD][Liw]readme.txt");
    EXPECT_EQ(only.nameInclude, (NameFilter{"readme.txt", true}));

    // The whole-name token wins on either side of its plain twin: [Liw] stands after [Li], [Dew]
    // before [De]. The plain list is dropped, not merged.
    const TaskOptions both = DecodeTaskOptions("[Syn][FD][Li]a.txt[Liw]b.txt[Dew]tmp[De]x");
    EXPECT_EQ(both.nameInclude, (NameFilter{"b.txt", true}));
    EXPECT_EQ(both.folderExclude, (NameFilter{"tmp", true}));

    const TaskOptions plain = DecodeTaskOptions("[Syn][FD][Le]*.bak[Di]src");
    EXPECT_EQ(plain.nameExclude, (NameFilter{"*.bak", false}));
    EXPECT_EQ(plain.folderInclude, (NameFilter{"src", false}));
}

TEST(OptionString, EmptyListLeavesFilterOff)
{
    // A token with nothing after it leaves its filter as if the token were absent, and the token
    // that follows is still seen.
    const TaskOptions options = DecodeTaskOptions("[Cop][FD][Ti][Li][Es]");
    EXPECT_TRUE(options.typeInclude.empty());
    EXPECT_FALSE(options.nameInclude.isOn());
    EXPECT_TRUE(options.excludeSystem);
}

TEST(OptionString, TokenTextInsideListIsTakenAsToken)
{
    // There is no escaping: [Es] written inside a name list ends the list and turns on the
    // attribute filter. The "y" after it does not go back into the list.
    const TaskOptions options = DecodeTaskOptions("[Cop][FD][Li]x[Es]y");
    EXPECT_EQ(options.nameInclude.list, "x");
    EXPECT_TRUE(options.excludeSystem);
}

TEST(OptionString, DecodingGarbageNeverFails)
{
    // Decoding has no error result. Text without a copy type token, broken or not, comes back with
    // CopyType::None, and that is what a caller can test for.
    for (const char *text : {"", "[", "]", "[[[[", "garbage", "[Ti", "Ti]x[", "[FL]trailing"}) {
        const TaskOptions options = DecodeTaskOptions(text);
        EXPECT_EQ(options.copyType, CopyType::None) << text;
        EXPECT_FALSE(options.nameInclude.isOn()) << text;
    }
}

TEST(OptionString, EncodesCopyTypeWithItsModifierOnly)
{
    struct Case
    {
        CopyType type;
        bool remove;
        bool rename;
        const char *tokens;
    };
    // Flags set for another copy type are not written: Synchronize with both flags on gives [Rem]
    // but no [Ren], and None gives no text even with both on.
    const Case cases[] = {
        {CopyType::Synchronize, false, false, "[Syn]"},
        {CopyType::Synchronize, true, true, "[Syn][Rem]"},
        {CopyType::MutualSynchronize, true, true, "[Mut]"},
        {CopyType::Copy, false, false, "[Cop]"},
        {CopyType::Copy, true, true, "[Cop][Ren]"},
        {CopyType::Move, false, false, "[Mov]"},
        {CopyType::Move, false, true, "[Mov][Ren]"},
        {CopyType::None, true, true, ""},
    };
    for (const Case &c : cases) {
        TaskOptions options = optionsWith(c.type);
        options.removeExtras = c.remove;
        options.renameOnCollision = c.rename;
        EXPECT_EQ(EncodeCopyTypeTokens(options), c.tokens);
    }
}

TEST(OptionString, EncodesFilterPartInFixedOrderAndDecodesBack)
{
    TaskOptions options = optionsWith(CopyType::Synchronize);
    options.removeExtras = true;
    options.excludeReadOnly = true;
    options.excludeHidden = true;
    options.excludeSystem = true;
    options.folderExclude = {"cache", true};
    options.folderInclude = {"src;doc", false};
    options.typeExclude = "tmp";
    options.typeInclude = "mp3;wma";
    options.nameExclude = {"old", false};
    options.nameInclude = {"readme.txt", true};

    const std::string text = EncodeCopyTypeTokens(options) + EncodeSourceAttributeText(options);
    // Include comes before exclude for names, types and folders, and the attribute tokens close
    // the text. The whole-name filters are written as [Liw] and [Dew] in place of the plain
    // tokens.
    EXPECT_EQ(text, "[Syn][Rem][FD][Liw]readme.txt[Le]old[Ti]mp3;wma[Te]tmp[Di]src;doc"
                    "[Dew]cache[Es][Eh][Er]");
    // The round trip holds because no list here has an opening bracket in it and renameOnCollision
    // is left off. Under Synchronize that flag would not be written, and the structs would differ.
    EXPECT_EQ(DecodeTaskOptions(text), options);
}

TEST(OptionString, EncodesSourceKindAloneWhenNoFilterIsOn)
{
    TaskOptions folder;
    folder.nameInclude = {"", true}; // off: an empty list is never written
    EXPECT_EQ(EncodeSourceAttributeText(folder), "[FD]");
    TaskOptions file;
    file.sourceKind = SourceKind::File;
    EXPECT_EQ(EncodeSourceAttributeText(file), "[FL]");
}

TEST(TaskState, NamesTheFourStatesOnly)
{
    EXPECT_EQ(taskStateWord(taskStateFromDigit(0)), "running");
    EXPECT_EQ(taskStateWord(taskStateFromDigit(1)), "stopped");
    EXPECT_EQ(taskStateWord(taskStateFromDigit(4)), "new");
    EXPECT_EQ(taskStateWord(taskStateFromDigit(5)), "ran over");
    // A number without a name is no error: the conversion takes it and the word is empty.
    EXPECT_EQ(taskStateWord(taskStateFromDigit(2)), "");
    EXPECT_EQ(taskStateWord(taskStateFromDigit(-1)), "");
}
