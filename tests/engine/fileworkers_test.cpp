#include "fileworkers.h"

#include "fakeplatform.h"
#include "temptree.h"
#include "testclock.h"
#include "testhost.h"
#include "timetext.h"
#include "treecompare.h"
#include "walkers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <sys/stat.h>

namespace tarnwick {
namespace {

// A flag one thread raises and another waits for.
class Signal
{
public:
    void raise()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_raised = true;
        }
        m_changed.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_raised; });
    }
    bool raised()
    {
        const std::lock_guard lock(m_mutex);
        return m_raised;
    }
    // Waits at most limit: a fault that never raises the flag fails its test instead of
    // hanging it.
    bool waitAtMost(std::chrono::seconds limit)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [this] { return m_raised; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_raised = false;
};

TEST(FileWorkers, PublishesInTheOrderHandedOutWhateverOrderTheWorkEnds)
{
    FakePlatform fake;
    Signal secondDone;
    Signal pumped;
    std::vector<int> published;
    std::vector<int> finished;
    std::mutex finishedMutex;
    FileWorkersOptions options;
    options.whileWaiting = [&] { pumped.raise(); };
    options.waitStepMilliseconds = 1;
    FileWorkers workers(fake, {}, options);
    const auto finish = [&](int job) {
        const std::lock_guard lock(finishedMutex);
        finished.push_back(job);
    };

    // The first job ends only after the second one and after the walk's thread has been
    // let to pump while it waited for it.
    workers.submit(
        1,
        [&](FileOps &) {
            secondDone.wait();
            pumped.wait();
            finish(0);
        },
        [&] {
            workers.settle(); // from inside a publication: returns, nothing is skipped
            published.push_back(0);
        });
    workers.submit(
        1,
        [&](FileOps &) {
            finish(1);
            secondDone.raise();
        },
        [&] { published.push_back(1); });
    workers.submit(
        1, [&](FileOps &) { finish(2); }, [&] { published.push_back(2); });
    workers.settle();

    EXPECT_EQ(published, (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(finished.size(), 3u);
    EXPECT_EQ(finished.front(), 1) << "the second job ended first";
}

// A publication without disk work (a folder finished in its turn) keeps its place among the
// copies, also when it is published before any worker looked at it, and with the queue full.
TEST(FileWorkers, PublicationsInTurnKeepTheirPlaceAmongTheCopies)
{
    FakePlatform fake;
    FileWorkersOptions options;
    options.maxJobs = 4;
    FileWorkers workers(fake, {}, options);
    std::vector<int> published;
    std::atomic<int> worked{0};
    for (int i = 0; i < 60; ++i) {
        if (i % 3 == 0)
            workers.submitInTurn([&published, i] { published.push_back(i); });
        else
            workers.submit(
                1, [&worked](FileOps &) { ++worked; }, [&published, i] { published.push_back(i); });
        if (i % 10 == 0)
            workers.settle();
    }
    workers.settle();

    std::vector<int> expected(60);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(published, expected);
    EXPECT_EQ(worked, 40);
    EXPECT_TRUE(workers.idle());
    EXPECT_EQ(workers.bytesInFlight(), 0u);
}

TEST(FileWorkers, ALargeCopyInFlightEndsWholeOrNotAtAllOnStop)
{
    TempTree tree;
    tree.file("s/big.bin", std::string(3 << 20, 'x'));
    tree.folder("t");
    FakePlatform fake;
    FileWorkersOptions options;
    options.copyStep = 1 << 20;
    FileWorkers workers(fake, {}, options);
    Opened<Folder> from = fake.openFolder(tree.path("s"));
    Opened<Folder> to = fake.openFolder(tree.path("t"));
    ASSERT_TRUE(from && to);
    const LookUpResult entry = from.item->lookUp("big.bin");
    ASSERT_TRUE(entry.found());

    workers.setStopRequested(true);
    OpResult result;
    workers.submit(
        entry.entry.size,
        [&](FileOps &ops) {
            result = ops.transfer(*from.item, entry.entry, *to.item, "big.bin", TransferKind::Copy,
                                  Collision::ExpectFree, false);
        },
        [] {});
    workers.settle();

    EXPECT_EQ(result.kind, FailKind::Stopped);
    EXPECT_TRUE(describeTree(tree.path("t")).empty()) << "no part of the copy stays";
}

// A large copy at the front of the queue and the small ones behind it done first: while the
// walk waits for room it still pumps the host, so a Stop given then reaches the large copy,
// which ends stopped after its first block instead of running to its end.
TEST(FileWorkers, StopReachesALargeCopyThatSmallerOnesOvertook)
{
    TempTree tree;
    constexpr uint64_t kStep = 64 << 10;
    tree.file("s/big.bin", std::string(16 * kStep, 'x'));
    tree.folder("t");
    FakePlatform fake;
    FileWorkersOptions options;
    options.threads = 2;
    options.maxJobs = 8; // room again once a quarter (2) are published
    options.copyStep = kStep;
    options.waitStepMilliseconds = 1;
    FileWorkers *running = nullptr;
    Signal pumped;
    std::atomic<int> pumps{0};
    options.whileWaiting = [&] {
        // The host's pump: the user's Stop arrives, as the engine passes it on.
        ++pumps;
        running->setStopRequested(true);
        pumped.raise();
    };
    FileWorkers workers(fake, {}, options);
    running = &workers;
    Opened<Folder> from = fake.openFolder(tree.path("s"));
    Opened<Folder> to = fake.openFolder(tree.path("t"));
    ASSERT_TRUE(from && to);
    const LookUpResult entry = from.item->lookUp("big.bin");
    ASSERT_TRUE(entry.found());

    Signal smallDone;
    std::atomic<int> small{0};
    OpResult result;
    std::vector<int> published;
    workers.submit(
        entry.entry.size,
        [&](FileOps &ops) {
            // Starts once the walk waits behind it (a large copy still under way then).
            smallDone.wait();
            EXPECT_TRUE(pumped.waitAtMost(std::chrono::seconds(60)))
                << "the walk waited without pumping the host";
            result = ops.transfer(*from.item, entry.entry, *to.item, "big.bin", TransferKind::Copy,
                                  Collision::ExpectFree, false);
        },
        [&] { published.push_back(0); });
    // Each counted as large enough to wake an idle worker at once: small ones would wait for
    // a few more before a worker is woken, and the test waits for them outside the workers.
    const auto smallJob = [&](int number) {
        workers.submit(
            FileWorkers::kWakeBytes,
            [&](FileOps &) {
                if (++small == 7)
                    smallDone.raise();
            },
            [&published, number] { published.push_back(number); });
    };
    for (int i = 1; i < 8; ++i)
        smallJob(i);
    smallDone.wait(); // every job but the first is done: the queue is full
    for (int i = 8; i < 12; ++i)
        smallJob(i);
    workers.settle();

    EXPECT_GT(pumps, 0);
    EXPECT_EQ(result.kind, FailKind::Stopped);
    EXPECT_TRUE(describeTree(tree.path("t")).empty()) << "no part of the copy stays";
    std::vector<int> expected(12);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(published, expected);
}

// One fixture tree for every mode: new, changed and equal files, a target-only file, a
// sub-folder, and source files whose copy fails.
void makeFixture(TempTree &tree)
{
    for (int i = 0; i < 40; ++i) {
        const std::string name = "f" + std::to_string(100 + i);
        const std::string content(size_t(i) * 97, static_cast<char>('a' + i % 26));
        tree.file("s/" + name, content, "2024-01-01 10:00:00");
        if (i % 3 == 0) // older in the target: replaced
            tree.file("t/" + name, "old", "2023-01-01 10:00:00");
        if (i % 7 == 0) // equal in the target
            tree.file("t/" + name, content, "2024-01-01 10:00:00");
        if (i % 5 == 0)
            tree.file("s/sub/" + name, "inner " + name, "2024-01-01 10:00:00");
    }
    // A folder of the source where the target has a file: the walk's own line (or removal)
    // among the workers' ones.
    tree.file("s/f120x/inner", "inner", "2024-01-01 10:00:00");
    tree.file("t/f120x", "a file", "2023-06-01 10:00:00");
    tree.file("t/only-here", "target only", "2023-06-01 10:00:00");
    tree.file("t/sub/only-here", "target only", "2023-06-01 10:00:00");
    tree.file("t/newer", "newer in target", "2025-01-01 10:00:00");
    tree.file("s/newer", "older in source", "2024-01-01 10:00:00");
    // Nested folders whose times and modes are set only once their copies are done, one of
    // them read-only (its copy is filled before it becomes read-only too).
    for (int i = 0; i < 12; ++i) {
        tree.file("s/deep/a/b/g" + std::to_string(i), "deep " + std::to_string(i),
                  "2024-01-01 10:00:00");
        tree.file("s/ro/r" + std::to_string(i), "read only", "2024-01-01 10:00:00");
    }
    setItemTime(tree.path("s/deep/a/b"), fileTimeFromUtcText("2022-03-03 03:03:03"));
    setItemTime(tree.path("s/deep/a"), fileTimeFromUtcText("2022-02-02 02:02:02"));
    setItemTime(tree.path("s/deep"), fileTimeFromUtcText("2022-01-01 01:01:01"));
    setItemTime(tree.path("s/ro"), fileTimeFromUtcText("2021-01-01 01:01:01"));
    setItemTime(tree.path("s/sub"), fileTimeFromUtcText("2021-06-06 06:06:06"));
#ifndef _WIN32
    EXPECT_EQ(chmod(tree.path("s/ro").c_str(), 0555), 0);
#endif
}

// Gives the fixture's read-only folders their write bit back, for the tree's removal.
void unlockFixture(TempTree &tree)
{
#ifndef _WIN32
    for (const char *folder : {"s/ro", "t/ro"})
        (void)chmod(tree.path(folder).c_str(), 0755);
#else
    (void)tree;
#endif
}

struct RunRecord
{
    std::vector<std::string> lines; // text | image | reason
    int copiedFiles = 0;
    int failedCopies = 0;
    uint64_t copiedBytes = 0;
    bool errorSeen = false;
    std::vector<std::string> source;
    std::vector<std::string> target;
    std::vector<std::string> folders;          // rel | attributes, of the target
    std::vector<std::string> folderMismatches; // target folders whose time is not the source's
};

RunRecord runFixture(RunMode mode, int threads)
{
    TempTree tree;
    makeFixture(tree);
    FakePlatform fake;
    fake.sortListings(true);
    fake.setFileWorkerThreads(threads);
    for (const char *failing : {"s/f104", "s/f117", "s/f131", "s/sub/f110"})
        fake.failOn(FakePlatform::Op::Transfer, tree.path(failing), "Input/output error");
    TestClock clock{"2024-06-01 12:00:00"};
    TestHost host;
    host.settings.deleteToBin = false;
    Engine engine{fake, clock, host, host};
    engine.state.runMode = mode;
    if (usesCopyWalker(mode))
        CopyFolder(engine, tree.path("s"), tree.path("t"), {});
    else
        SynchronizeFolder(engine, tree.path("s"), tree.path("t"), {});

    RunRecord record;
    for (const auto &line : host.lines) {
        // Paths differ between the two runs' trees; what follows the tree's root does not.
        std::string text = line.text;
        for (size_t at; (at = text.find(tree.path())) != std::string::npos;)
            text.replace(at, tree.path().size(), "<tree>");
        record.lines.push_back(text + " | " + std::to_string(int(line.image)) + " | " +
                               line.reason);
    }
    record.copiedFiles = engine.stats.copiedFiles;
    record.failedCopies = engine.stats.failedCopies;
    record.copiedBytes = engine.stats.copiedBytes;
    record.errorSeen = engine.state.errorSeen;
    record.source = describeTree(tree.path("s"), {true, true});
    record.target = describeTree(tree.path("t"), {true, true});
    for (const char *rel : {"deep", "deep/a", "deep/a/b", "ro", "sub"}) {
        const auto source = fake.lookUp(tree.path("s/") + rel);
        const auto target = fake.lookUp(tree.path("t/") + rel);
        if (!source || !target) {
            record.folders.push_back(std::string(rel) + " missing");
            continue;
        }
        record.folders.push_back(std::string(rel) + " | " + std::to_string(target->attributes));
        if (target->lastWriteTime != source->lastWriteTime ||
            target->attributes != source->attributes)
            record.folderMismatches.push_back(rel);
    }
    unlockFixture(tree);
    return record;
}

class SameAsOneThread : public ::testing::TestWithParam<RunMode>
{
};

TEST_P(SameAsOneThread, LinesCountersAndTrees)
{
    const RunRecord alone = runFixture(GetParam(), 0);
    const RunRecord shared = runFixture(GetParam(), 2);

    EXPECT_EQ(shared.lines, alone.lines);
    EXPECT_EQ(shared.copiedFiles, alone.copiedFiles);
    EXPECT_EQ(shared.failedCopies, alone.failedCopies);
    EXPECT_EQ(shared.copiedBytes, alone.copiedBytes);
    EXPECT_EQ(shared.errorSeen, alone.errorSeen);
    EXPECT_EQ(shared.source, alone.source);
    EXPECT_EQ(shared.target, alone.target);
    EXPECT_EQ(shared.folders, alone.folders);
    // The sub-folders' copies are not the walk's own: their folders are finished in turn.
    EXPECT_EQ(shared.folderMismatches, std::vector<std::string>{});
    // The fixture's failures are there to be ordered among the rest.
    EXPECT_GE(alone.failedCopies, 3);
    EXPECT_GT(alone.copiedFiles, 20);
}

INSTANTIATE_TEST_SUITE_P(Modes, SameAsOneThread,
                         ::testing::Values(RunMode::SyncOneWay, RunMode::SyncRemoveExtras,
                                           RunMode::SyncMutual, RunMode::CopyOverwrite));

// Stop in the middle of a run whose copies are in flight on the workers: every target file
// holds its old or its new version whole, no temporary file stays, the counters say what
// the disk says, and the stop line comes once, after the copies published before it.
TEST(FileWorkers, StopMidRunLeavesNoHalfDoneReplace)
{
    TempTree tree;
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) {
        const std::string name = "f" + std::to_string(1000 + i);
        names.push_back(name);
        tree.file("s/" + name, std::string(20000, 'n'), "2024-01-01 10:00:00");
        tree.file("t/" + name, std::string(9000, 'o'), "2023-01-01 10:00:00");
    }
    FakePlatform fake;
    fake.sortListings(true);
    fake.setFileWorkerThreads(2);
    TestClock clock{"2024-06-01 12:00:00"};
    TestHost host;
    host.settings.deleteToBin = false;
    Engine engine{fake, clock, host, host};
    engine.state.runMode = RunMode::SyncOneWay;
    host.setFlagAfterPumps(engine.state.stopRequested, 200);

    SynchronizeFolder(engine, tree.path("s"), tree.path("t"), {});

    int renewed = 0;
    for (const std::string &name : names) {
        const std::string content = tree.read("t/" + name);
        if (content == std::string(20000, 'n'))
            ++renewed;
        else
            EXPECT_EQ(content, std::string(9000, 'o')) << name;
    }
    EXPECT_EQ(describeTree(tree.path("t")).size(), names.size()) << "no temporary file stays";
    EXPECT_EQ(engine.stats.copiedFiles, renewed);
    EXPECT_GT(renewed, 0);
    EXPECT_LT(renewed, 300);
    ASSERT_EQ(host.lines.size(), 1u);
    const std::string next = "f" + std::to_string(1000 + renewed);
    EXPECT_EQ(host.lines[0].text,
              "2024-06-01 12:00:00 Stopped by user when synchronize " + tree.path("s/" + next));
}

} // namespace
} // namespace tarnwick
