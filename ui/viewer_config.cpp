// Reading and writing tarnview.conf.
#include "ui/viewer_config.h"

#include <QSettings>
#include <QString>

#include <filesystem>

namespace tarn::ui {

namespace {

// Each key is written as group/name, so QSettings in INI format files it under a [Live],
// [Snapshot] or [Figures] section.
const QString kReconnectKey = QStringLiteral("Live/Reconnect");
const QString kSnapshotFolderKey = QStringLiteral("Snapshot/Folder");
const QString kShowFiguresKey = QStringLiteral("Figures/ShowAtStart");

}  // namespace

// Only the settings path's folder is kept: "/home/u/tarn.ini" gives "/home/u/tarnview.conf", and a
// bare "tarn.ini" has an empty folder, giving "tarnview.conf" in the current folder.
std::string ViewerConfigPath(const std::string& settingsPath) {
    return (std::filesystem::path(settingsPath).parent_path() / kViewerConfigName).string();
}

ViewerConfig LoadViewerConfig(const std::string& path) {
    ViewerConfig config;
    QSettings file(QString::fromStdString(path), QSettings::IniFormat);
    config.reconnect = file.value(kReconnectKey, config.reconnect).toBool();
    // No fallback here: a missing key gives an empty string, which the struct treats as the
    // pictures-folder default.
    config.snapshotFolder = file.value(kSnapshotFolderKey).toString().toStdString();
    config.showFigures = file.value(kShowFiguresKey, config.showFigures).toBool();
    return config;
}

bool SaveViewerConfig(const std::string& path, const ViewerConfig& config, std::string& error) {
    std::error_code ec;
    const auto folder = std::filesystem::path(path).parent_path();
    // The error code of making the folder is not checked; success is judged only by the settings
    // file's status after sync.
    if (!folder.empty())
        std::filesystem::create_directories(folder, ec);
    QSettings file(QString::fromStdString(path), QSettings::IniFormat);
    file.setValue(kReconnectKey, config.reconnect);
    file.setValue(kSnapshotFolderKey, QString::fromStdString(config.snapshotFolder));
    file.setValue(kShowFiguresKey, config.showFigures);
    // Writes now, so that the status below reflects this write and not a later one.
    file.sync();
    switch (file.status()) {
    case QSettings::NoError:
        return true;
    case QSettings::AccessError:
        error = "cannot write " + path;
        return false;
    case QSettings::FormatError:
        error = path + " is not an options file";
        return false;
    }
    // Any status outside the three cases gives false with `error` left unchanged.
    return false;
}

}  // namespace tarn::ui
