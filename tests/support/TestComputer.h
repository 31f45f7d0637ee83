#pragma once

// The configuration of a computer whose data folder (with its buffer folder) and configuration
// file lie in a temporary folder; the program folder is the source tree, whose "data" is the
// installation's.

#include "shell/AppConfig.h"

#include <QDir>
#include <QTemporaryDir>

namespace pellar::test {

inline AppConfig &configureTestComputer(const QDir &dir)
{
    AppConfig &config = appConfig();
    config = AppConfig{};
    config.PathData = dir.filePath(QStringLiteral("data"));
    config.PathBufor = dir.filePath(QStringLiteral("data/Bufor"));
    config.ConfigFileName = dir.filePath(QStringLiteral("WomZq.ini"));
    config.AdapterAddress = QStringLiteral("0011AABBCCDD");
    config.ProgramFolder = QStringLiteral(PELLAR_SOURCE_DIR);
    QDir().mkpath(config.PathData);
    return config;
}

inline AppConfig &configureTestComputer(const QTemporaryDir &dir)
{
    return configureTestComputer(QDir(dir.path()));
}

} // namespace pellar::test
