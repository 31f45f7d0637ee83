// The configuration file read as the start reads it: one object, the twenty keys of a section,
// from a file of 50 MB (other computers' sections and remarks before the one read). The counter
// "splits" is how many times the file was split into lines for all those reads.
#include "platform/base/IniFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace pellar;

namespace {

constexpr qsizetype FileBytes = 50 * 1024 * 1024;

const char *const Keys[] = {"PathData", "PathMain", "PathFrm", "PathTemp", "PathBufor", "PathArch", "PathArchZIP",
                            "PathTools", "PathBackup", "PathPoczta", "GDBPath", "GDBBuforPath", "GDBUser",
                            "GDBPassword", "GDBTimeout", "BlokMies", "UWAGA", "Missing1", "Missing2", "Missing3"};

QString makeFile(const QTemporaryDir &dir)
{
    QByteArray bytes;
    bytes.reserve(FileBytes + 4096);
    for (int i = 0; bytes.size() < FileBytes; ++i) {
        bytes += "[" + QByteArray::number(100000000000LL + i) + "]\r\n";
        for (const char *key : Keys)
            bytes += QByteArray(key) + "=/srv/pellar/" + QByteArray::number(i) + "\r\n";
        bytes += "; " + QByteArray(200, 'x') + "\r\n";
    }
    bytes += "[0A1B2C3D4E5F]\r\n";
    for (const char *key : Keys)
        bytes += QByteArray(key) + "=/srv/pellar\r\n";
    const QString path = dir.filePath(QStringLiteral("WomZq.ini"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

void BM_ReadTheKeysOfTheLastSection(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = makeFile(dir);
    for (auto _ : state) {
        IniFile ini(path);
        for (const char *key : Keys)
            benchmark::DoNotOptimize(ini.readString(QStringLiteral("0A1B2C3D4E5F"), QLatin1String(key)));
    }
    state.SetBytesProcessed(state.iterations() * FileBytes);
}
BENCHMARK(BM_ReadTheKeysOfTheLastSection)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
