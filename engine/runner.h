#pragma once

// The task runner: Run, Run All, Stop, Stop All and the elapsed-time tick, carried out over
// the host's task rows. Everything runs on the caller's thread; Stop and Stop All reach a
// run in progress through the host's pumpMessages().

#include "engine.h"

#include <string>

namespace tarnwick {

class Runner
{
public:
    Runner(Platform &platform, Clock &clock, EngineHost &host, std::string dataFolder);

    // Run (SpeedButton1Click): runs the checked rows; does nothing while a run is on.
    void run();
    // Run All (SpeedButton8Click): asks, then runs every row (ticking them).
    void runAll();
    // Stop (SpeedButton6Click): stops the selected rows.
    void stop();
    // Stop All (SpeedButton7Click): asks, then stops the whole run.
    void stopAll();
    // Timer1Timer: one elapsed-time tick; updates the second status panel.
    void elapsedTick();

    bool inProgress() const { return m_engine.state.inProgress; }
    const RunState &state() const { return m_engine.state; }
    const RunStatistics &statistics() const { return m_engine.stats; }
    Engine &engine() { return m_engine; }

    // "Past: 7min 5s" style text of n elapsed seconds.
    static std::string elapsedText(int seconds);

private:
    Engine m_engine;
    std::string m_dataFolder;
    std::string m_elapsedText;
};

} // namespace tarnwick
