/*
 * Tests loading audio files and the script built-ins that use them. load_audio_file must return
 * null for non-regular files, files over the size cap and data no decoder reads. The
 * AudioFileBuiltins fixture writes 16-bit WAV files, names them through string slots and drives
 * file_open, file_var, file_mem, file_avail, file_riff and file_close with double handles, as a
 * script would. Handles index program.audio_files, whose entry 0 stays null.
 */
#include "jsfx/audio_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <thread>

#include "jsfx/builtins_audio_file.h"
#include "jsfx/builtins_file.h"
#include "jsfx/sndfile_fixture.h"
#include "support/test_paths.h"
#include "support/test_program.h"

namespace jsfx {
namespace {

using test::write_sound_file;

// Passed as the channels argument of file_riff to ask for resampling to the given rate.
constexpr double rqsr = resample_request_code;

// Runs `open` on its own thread so that a regression that blocks fails the
// test instead of hanging it. The bound is generous; this is not a speed test.
bool refused_without_hanging(const std::string& path) {
    std::promise<bool> done;
    auto result = done.get_future();
    // The detached thread owns the promise and a copy of the path, so a load that blocks leaves
    // only that thread behind while the test moves on after 10 seconds.
    std::thread([path, p = std::move(done)]() mutable { p.set_value(load_audio_file(path) == nullptr); }).detach();
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << path << " did not return";
        return false;
    }
    return result.get();
}

TEST(AudioFileOpen, RefusesWhatIsNotARegularFile) {
    test::TempDir dir;
    const std::string fifo = dir.str() + "/fifo.wav";
    // Opening a FIFO that has no writer for reading would block. /dev/zero never ends, and a
    // directory, a missing file and an empty path are the remaining refusals.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_TRUE(refused_without_hanging(fifo));
    EXPECT_TRUE(refused_without_hanging("/dev/zero"));
    EXPECT_TRUE(refused_without_hanging(dir.str()));
    EXPECT_TRUE(refused_without_hanging(dir.str() + "/missing.wav"));
    EXPECT_TRUE(refused_without_hanging(""));
}

TEST(AudioFileOpen, RefusesFilesAboveTheSizeCapWithoutReadingThem) {
    test::TempDir dir;
    const std::string path = dir.str() + "/huge.wav";
    write_sound_file(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, test::test_signal(100, 1));
    // Sparse: the size is there, the bytes are not.
    ASSERT_EQ(truncate(path.c_str(), max_audio_file_bytes + 1), 0);
    EXPECT_EQ(load_audio_file(path), nullptr);

    std::vector<uint8_t> bytes;
    test::write_bytes(path, std::vector<uint8_t>(11, 7));
    // The byte limit is inclusive: 11 bytes fail with a limit of 10 and pass with 11.
    EXPECT_FALSE(read_regular_file(path, 10, bytes));
    EXPECT_TRUE(read_regular_file(path, 11, bytes));
    EXPECT_EQ(bytes, std::vector<uint8_t>(11, 7));
}

TEST(AudioFileOpen, RefusesWhatNoDecoderReads) {
    test::TempDir dir;
    const std::string path = dir.str() + "/text.wav";
    test::write_bytes(path, std::vector<uint8_t>(1000, 'x'));
    EXPECT_EQ(load_audio_file(path), nullptr);
}

// A program with audio files named by string slots 0..3.
class AudioFileBuiltins : public testing::Test {
protected:
    // Writes frames × channels test values as a WAV file, stores its path in the string slot and
    // returns the slot as the script's file id.
    double name(int slot, const std::string& file, int rate = 44100, int frames = 3, int channels = 2) {
        const std::string path = dir.str() + "/" + file;
        write_sound_file(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, channels, rate, test::test_signal(frames, channels));
        *program.get_writable_string(slot) = path;
        return slot;
    }
    // Each wrapper passes its arguments by pointer, the way the built-ins receive them.
    double open(double id) { return file_open(program, &id); }
    double close(double h) { return file_close(program, &h); }
    double avail(double h) { return file_avail(program, &h); }
    double var(double h, double& v) { return file_var(program, &h, &v); }
    double mem(double h, double offset, double count) { return file_mem(program, &h, &offset, &count); }
    // Channels and rate go in by value; the pair returns what file_riff wrote back into them.
    std::pair<double, double> riff(double h, double channels = 0, double rate = 0) {
        file_riff(program, &h, &channels, &rate);
        return {channels, rate};
    }

    test::TempDir dir;
    test::TestProgram program{1024};
};

TEST_F(AudioFileBuiltins, HandsOutTheLowestFreeHandle) {
    const double a = name(0, "a.wav"), b = name(1, "b.wav"), c = name(2, "c.wav");
    // Handles start at 1; closing 1 frees it for the next open, the one after that gets 3, and
    // audio_files ends with 4 entries.
    EXPECT_EQ(open(a), 1);
    EXPECT_EQ(open(b), 2);
    EXPECT_EQ(close(1), 0);
    EXPECT_EQ(open(c), 1);
    EXPECT_EQ(open(a), 3);
    EXPECT_EQ(program.audio_files.size(), 4u);
    EXPECT_EQ(program.audio_files[0], nullptr);

    // Handles that are not open, including 0 and values that convert to nothing.
    for (double h : {0.0, 0.5, -1.0, 4.0, 1e300, -1e300, double(NAN)}) EXPECT_EQ(close(h), -1) << h;
    EXPECT_EQ(close(2), 0);
    EXPECT_EQ(close(2), -1);
    EXPECT_EQ(close(0.99999), 0) << "file_close adds 0.00001";
}

TEST_F(AudioFileBuiltins, FailedOpensGiveMinusOne) {
    *program.get_writable_string(0) = dir.str() + "/missing.wav";
    program.get_writable_string(1);  // empty name
    // A missing file, an empty name and an id that names no string all give -1 and add no entry.
    EXPECT_EQ(open(0), -1);
    EXPECT_EQ(open(1), -1);
    EXPECT_EQ(open(5000), -1);  // names no string
    EXPECT_TRUE(program.audio_files.empty());
}

TEST_F(AudioFileBuiltins, ReadsValuesInOrderUntilTheEnd) {
    const double h = open(name(0, "a.wav", 44100, 3, 2));
    ASSERT_EQ(h, 1);
    EXPECT_EQ(riff(h), std::make_pair(2.0, 44100.0));
    const auto& samples = program.audio_files[1]->samples;
    // avail counts values left, not frames: 3 frames × 2 channels = 6.
    EXPECT_EQ(avail(h), 6);
    for (int i = 0; i < 6; ++i) {
        double v = 99;
        EXPECT_EQ(var(h, v), 1);
        EXPECT_EQ(v, samples[i]);
    }
    double v = 99;
    EXPECT_EQ(var(h, v), 0);
    EXPECT_EQ(v, 99) << "the variable is left unchanged at the end";
    EXPECT_EQ(avail(h), 0);
    // Handle 7 is not open: riff writes 0 into both variables, and avail and var give 0.
    EXPECT_EQ(riff(7, 5, 5), std::make_pair(0.0, 0.0));
    EXPECT_EQ(avail(7), 0);
    EXPECT_EQ(var(7, v), 0);
}

TEST_F(AudioFileBuiltins, FileMemStopsAtTheEndAndPastMemory) {
    const double h = open(name(0, "a.wav", 8000, 5, 2));
    const auto& samples = program.audio_files[1]->samples;
    // Copies the next 4 values into cells 10 to 13 and returns how many were copied.
    EXPECT_EQ(mem(h, 10, 4), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(program.memory[10 + i], samples[i]);
    // Memory holds 1024 cells: the value for index 1024 lands in scratch.
    EXPECT_EQ(mem(h, 1023, 2), 2);
    EXPECT_EQ(program.memory[1023], samples[4]);
    EXPECT_EQ(program.scratch, samples[5]);
    // Five stereo frames hold 10 values; 6 are read, so only 4 remain.
    EXPECT_EQ(mem(h, 0, 100), 4) << "only what is left";
    EXPECT_EQ(mem(h, 0, 100), 0);
}

TEST_F(AudioFileBuiltins, RiffResamplesOnRequestAndRewinds) {
    const double h = open(name(0, "a.wav", 44100, 44100, 1));
    double v;
    // Two reads move the position, leaving 44100 - 2 values.
    var(h, v), var(h, v);
    EXPECT_EQ(avail(h), 44098);
    // A request converts the 1-second mono file to 48000 values and rewinds the position to 0.
    EXPECT_EQ(riff(h, rqsr, 48000), std::make_pair(1.0, 48000.0));
    EXPECT_EQ(avail(h), 48000);
    EXPECT_EQ(program.audio_files[1]->position, 0u);

    // No request: rates below 1, NaN, or a channels variable without the code.
    EXPECT_EQ(riff(h, rqsr, 0.5), std::make_pair(1.0, 48000.0));
    EXPECT_EQ(riff(h, rqsr, NAN), std::make_pair(1.0, 48000.0));
    // Channels 1 above the code is no request and the rate stays 48000, while 0.9 above truncates
    // to the code and is honoured.
    EXPECT_EQ(riff(h, rqsr + 1, 22050), std::make_pair(1.0, 48000.0));
    EXPECT_EQ(riff(h, rqsr + 0.9, 22050.7), std::make_pair(1.0, 22050.0)) << "both are truncated";
    // A result above the sample cap is refused; the file keeps its rate.
    EXPECT_EQ(riff(h, rqsr, 1e300), std::make_pair(1.0, 22050.0));
}

TEST_F(AudioFileBuiltins, ClosingLeavesOtherHoldersTheirFile) {
    const double h = open(name(0, "a.wav"));
    // A shared_ptr copy keeps the samples alive after close, while the closed handle reads as
    // empty.
    std::shared_ptr<AudioFile> held = program.audio_files[1];
    EXPECT_EQ(close(h), 0);
    EXPECT_EQ(held->samples.size(), 6u);
    EXPECT_EQ(avail(h), 0);
}

}  // namespace
}  // namespace jsfx
