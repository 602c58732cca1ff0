#pragma once

// One task run by the runner over a temporary tree through the fake platform, with the
// recording host: the set-up the race and safety tests share, as a fixture's base or one
// per case of a table.

#include "runner.h"

#include "fakeplatform.h"
#include "temptree.h"
#include "testclock.h"
#include "testhost.h"

#include <memory>
#include <string>
#include <vector>

namespace tarnwick {

struct TaskRunSetup
{
    bool deleteToBin = true;     // the setting's own default
    bool sortedListings = false; // the fake lists in name order, so runs repeat exactly
};

class TaskRun
{
public:
    static constexpr const char *kStamp = "2024-03-10 09:30:00 ";

    explicit TaskRun(const TaskRunSetup &setup = {})
    {
        host.settings.log = false;
        host.settings.deleteToBin = setup.deleteToBin;
        fake.sortListings(setup.sortedListings);
        runner = std::make_unique<Runner>(fake, clock, host, host, data.path());
    }

    // Adds one checked task named "T" as the list's row and runs the list.
    void runTask(const std::string &source, const std::string &target, const std::string &options)
    {
        TaskEntry entry;
        entry.name = "T";
        entry.source = source;
        entry.target = target;
        entry.options = options;
        entry.checked = true;
        host.addRow(entry);
        runner->run();
    }

    // The error lines without their time stamp; withReasons adds each one's reason after " | ".
    std::vector<std::string> errorLines(bool withReasons) const
    {
        std::vector<std::string> texts;
        for (const auto &line : host.lines) {
            if (line.image != RowImage::Error)
                continue;
            std::string text = line.text.substr(std::string(kStamp).size());
            texts.push_back(withReasons ? text + " | " + line.reason : text);
        }
        return texts;
    }

    TempTree data;
    TempTree tree;
    FakePlatform fake;
    TestClock clock{"2024-03-10 09:30:00"};
    TestHost host;
    std::unique_ptr<Runner> runner;
};

} // namespace tarnwick
