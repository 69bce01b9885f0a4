#pragma once
// Where the installation stands. The number is what the "userCancel" event's
// label carries.
enum class InstallState { Idle = 0, Downloading = 1, Installing = 2, Finished = 3 };
