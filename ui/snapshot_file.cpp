// Snapshot files: names a file system accepts, the folder chosen, exclusive PNG writing.
#include "ui/snapshot_file.h"

#include <QFile>
#include <QImageWriter>
#include <QStandardPaths>

#include <filesystem>
#include <system_error>

namespace tarn::ui {

namespace {

// Counted in UTF-16 units (QChar), not visible characters, so a part of emoji or other paired
// characters holds fewer than 60 symbols.
constexpr int kPartLimit = 60;

// Refused characters are replaced rather than dropped, so "Cam/1" becomes "Cam_1". Trimming runs
// after the replacement, so a text of only dots and spaces, such as "..", ends empty and gets the
// fallback.
QString SafePart(const QString& text, const QString& fallback) {
    QString part;
    part.reserve(text.size());
    for (const QChar c : text) {
        const bool refused = c.unicode() < 0x20 || c.unicode() == 0x7F ||
                             QStringLiteral("/\\:*?\"<>|").contains(c);
        part.append(refused ? QChar(u'_') : c);
    }
    // Leading dots would hide the file; trailing dots and spaces are dropped by some systems.
    while (!part.isEmpty() && (part.front() == u' ' || part.front() == u'.'))
        part.remove(0, 1);
    while (!part.isEmpty() && (part.back() == u' ' || part.back() == u'.'))
        part.chop(1);
    if (part.size() > kPartLimit) {
        part.truncate(kPartLimit);
        // A cut between the two halves of a surrogate pair would leave half a character, so the
        // lone high half goes and the part ends at 59 units.
        if (part.back().isHighSurrogate())
            part.chop(1);
    }
    return part.isEmpty() ? fallback : part;
}

}  // namespace

// The time has no milliseconds, so two snapshots of the same camera in one second share a base
// name and WriteSnapshot gives the second one "-2".
QString SnapshotBaseName(const QString& unit, const QString& camera, const QDateTime& localTime) {
    return SafePart(unit, QStringLiteral("unit")) + u'_' + SafePart(camera, QStringLiteral("camera")) +
           u'_' + localTime.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
}

// Only an empty string counts as unset, so a command-line folder always wins over the option. "~"
// alone is the home folder itself, while "~name/..." is kept as typed.
QString SnapshotFolder(const QString& commandLine, const QString& option) {
    const QString& chosen = !commandLine.isEmpty() ? commandLine : option;
    if (!chosen.isEmpty()) {
        // A folder typed as "~/..." in the options means the home folder, as in a shell.
        if (chosen == u'~' || chosen.startsWith(QStringLiteral("~/")))
            return QStandardPaths::writableLocation(QStandardPaths::HomeLocation) + chosen.mid(1);
        return chosen;
    }
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Used when the platform reports no pictures location.
    if (pictures.isEmpty())
        pictures = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    return pictures + QStringLiteral("/Tarnview");
}

SnapshotResult WriteSnapshot(const QImage& picture, const QString& folder, const QString& baseName) {
    SnapshotResult result;
    if (picture.isNull()) {
        result.message = QStringLiteral("No picture to save");
        return result;
    }
    std::error_code ec;
    // The error_code overload reports failure instead of throwing, and a folder that already
    // exists is not an error.
    std::filesystem::create_directories(folder.toStdString(), ec);
    if (ec) {
        result.message = QStringLiteral("Cannot make %1: %2").arg(folder, QString::fromStdString(ec.message()));
        return result;
    }
    // Tries BASE.png, then BASE-2.png through BASE-999.png; only n == 1 has no suffix.
    for (int n = 1; n < 1000; ++n) {
        const QString name = baseName + (n == 1 ? QString() : QStringLiteral("-%1").arg(n)) +
                             QStringLiteral(".png");
        const QString path = folder + u'/' + name;
        QFile file(path);
        // NewOnly: a file that appeared since the name was chosen is never written over.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // An existing file is the only failure that moves on to the next number. Any other
            // open error, such as a read-only folder, ends at once.
            if (QFile::exists(path))
                continue;
            result.message = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
            return result;
        }
        QImageWriter writer(&file, "png");
        bool written = writer.write(picture);
        QString reason = written ? QString() : writer.errorString();
        // The file is buffered, so a full disk may only show when the data is flushed, after the
        // writer reported success.
        if (written && (!file.flush() || file.error() != QFileDevice::NoError)) {
            written = false;
            reason = file.errorString();
        }
        if (!written) {
            // Deletes the partial file this call created with NewOnly, never an older one.
            file.remove();
            result.message = QStringLiteral("Cannot write %1: %2").arg(path, reason);
            return result;
        }
        file.close();
        result.ok = true;
        result.path = path;
        result.message = QStringLiteral("Saved ") + name;
        return result;
    }
    result.message = QStringLiteral("Cannot write %1: too many snapshots named %2").arg(folder, baseName);
    return result;
}

// worker_ is declared last, so the queue, lock and callback exist before the thread starts Run.
SnapshotWriter::SnapshotWriter(Done done) : done_(std::move(done)), worker_([this] { Run(); }) {}

SnapshotWriter::~SnapshotWriter() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so the worker cannot test its predicate and then miss this wakeup.
        stopping_ = true;
    }
    wake_.notify_one();
    worker_.join();
}

void SnapshotWriter::Save(QImage picture, QString folder, QString baseName) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(Job{std::move(picture), std::move(folder), std::move(baseName)});
    }
    wake_.notify_one();
}

void SnapshotWriter::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        // Run returns only on an empty queue, so every job queued before destruction is still
        // written.
        if (jobs_.empty())
            return;  // stopping, and nothing left to write
        Job job = std::move(jobs_.front());
        jobs_.erase(jobs_.begin());
        // Unlocked while writing, so Save on the window thread never waits on the disk, and done_
        // may call Save without deadlock.
        lock.unlock();
        const SnapshotResult result = WriteSnapshot(job.picture, job.folder, job.baseName);
        if (done_)
            done_(result);
        lock.lock();
    }
}

}  // namespace tarn::ui
