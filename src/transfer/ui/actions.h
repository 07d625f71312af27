#pragma once
// The four actions of the main menu. Each runs to its end with the main
// window as the parent of its dialogs and returns; cancelling any question
// ends it silently with nothing written.

#include "common/edict.h"
#include "common/ui/main_window.h"

namespace vantrel::transfer {

// A client's session plan into a session plan package (.SPX).
void CreateInstallableSessionPlan(const common::MainWindow& main_window, const common::Edict& edict);
// A session plan package into a client or the pool of custom plans.
void InstallSessionPlan(const common::MainWindow& main_window, const common::Edict& edict);
// The presets of a protocol class into a preset package (.PRX).
void CreateInstallablePresets(const common::MainWindow& main_window, const common::Edict& edict);
// A preset package merged into a protocol class's preset files.
void InstallPresets(const common::MainWindow& main_window, const common::Edict& edict);

}  // namespace vantrel::transfer
