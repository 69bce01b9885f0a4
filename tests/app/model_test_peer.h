#pragma once
// Runs single steps of the installer's model on an instance of its own, so a
// test does not start the whole model (reporter, threads) to check one step.
#include <memory>

#include "app/QmDownloaderModel.h"

struct ModelTestPeer {
    static void destroy(QmDownloaderModel* model) { delete model; }
    using Owned = std::unique_ptr<QmDownloaderModel, void (*)(QmDownloaderModel*)>;
    static Owned make() { return Owned(new QmDownloaderModel(), &ModelTestPeer::destroy); }

    static void calcInstallPath(QmDownloaderModel& m) { m._calcInstallPath(); }
    static void threadGetPlayerUrl(QmDownloaderModel& m) { m._threadGetPlayerUrl(); }
    static void startConfigThread(QmDownloaderModel& m) {
        m.configThread.start(utility::makeRunable(&m, &QmDownloaderModel::_threadGetPlayerUrl));
    }
    static void getPackageByOpenID(QmDownloaderModel& m) { m._getPackageByOpenID(); }
    static void afterInstall(QmDownloaderModel& m) { m._afterInstall(); }
    static void applyCommandLine(QmDownloaderModel& m, const wchar_t* line) { m._applyCommandLine(line); }
};
