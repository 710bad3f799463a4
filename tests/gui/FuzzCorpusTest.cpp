// SPDX-License-Identifier: GPL-3.0-or-later
// Every seed and every kept finding under tests/fuzz/corpus/<target> runs through the same body
// as the libFuzzer target, so a mended fault stays mended without a fuzzing run.
#include "FuzzTargets.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Test names and failure lines show the target's name.
void PrintTo(const FuzzTarget &target, std::ostream *out) { *out << target.name; }

namespace {

class FuzzCorpus : public ::testing::TestWithParam<FuzzTarget> {};

TEST_P(FuzzCorpus, EveryInputHolds) {
    const FuzzTarget target = GetParam();
    const QDir dir(QStringLiteral(VANTREL_FUZZ_CORPUS_DIR "/") + QLatin1String(target.name));
    ASSERT_TRUE(dir.exists()) << dir.path().toStdString();
    const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty()) << "no seeds in " << dir.path().toStdString();
    fuzz_throw_on_failure = true;
    for (const QFileInfo &info : files) {
        SCOPED_TRACE(info.fileName().toStdString());
        QFile file(info.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        try {
            EXPECT_EQ(target.body(reinterpret_cast<const uint8_t *>(bytes.constData()),
                                  size_t(bytes.size())),
                      0);
        } catch (const FuzzFailure &e) {
            ADD_FAILURE() << e.what();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus, ::testing::ValuesIn(fuzz_targets()),
                         [](const ::testing::TestParamInfo<FuzzTarget> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
