// Snapshot files: where Ctrl+S keeps the picture being shown, under which name, and the writing
// itself (PNG, never over an existing file) on a worker thread of its own, so that a slow or full
// disk is never felt in the window.
#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tarn::ui {

// "UNIT_CAMERA_YYYY-MM-DD_HH-MM-SS": every character a file system may refuse (control
// characters, / \ : * ? " < > |) becomes "_", spaces and dots at either end go, each part is at
// most 60 characters, and an empty part is named "unit" or "camera".
QString SnapshotBaseName(const QString& unit, const QString& camera, const QDateTime& localTime);

// The snapshot folder: the command line's, else the viewer option's (a leading "~/" is the home
// folder), else the user's pictures folder + "/Tarnview".
QString SnapshotFolder(const QString& commandLine, const QString& option);

struct SnapshotResult {
    bool ok = false;
    QString path;     // the file written
    QString message;  // "Saved NAME", or why nothing was written
};

// Writes `picture` as PNG into `folder` (made when missing) as `baseName`.png, or
// `baseName`-2.png, -3, ... when that name is taken. A file left half written is removed.
SnapshotResult WriteSnapshot(const QImage& picture, const QString& folder, const QString& baseName);

// One worker thread that writes snapshots in turn; `done` runs on that thread after each.
class SnapshotWriter {
public:
    using Done = std::function<void(const SnapshotResult&)>;
    explicit SnapshotWriter(Done done);
    // Finishes the write in progress and those queued, then joins.
    ~SnapshotWriter();
    SnapshotWriter(const SnapshotWriter&) = delete;
    SnapshotWriter& operator=(const SnapshotWriter&) = delete;

    void Save(QImage picture, QString folder, QString baseName);

private:
    struct Job {
        QImage picture;
        QString folder;
        QString baseName;
    };
    void Run();

    Done done_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Job> jobs_;  // under mutex_
    bool stopping_ = false;  // under mutex_
    std::thread worker_;
};

}  // namespace tarn::ui
