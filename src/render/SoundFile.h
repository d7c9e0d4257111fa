// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "files/ReplacementFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>

struct sf_private_tag;

namespace render {

// The libsndfile format a path's extension names (.wav 16-bit PCM, .flac,
// .ogg Vorbis, .mp3), for mono at rate; 0 when there is none or the library
// cannot write it.
int SoundFormatFor(const std::string& path, int rate);

// The format to write about samples in: a WAV that may pass the 4 GiB a
// plain WAV can describe becomes RF64, which is closed as a WAV (of the
// extensible kind) should it end below after all. Every other file, and
// every WAV well below, keeps its format.
int FormatForLength(int format, std::int64_t samples);

// Whether a file of that format can hold the rate: MPEG audio knows only
// a few. Asked before the library is, whose refusal would leak its encoder.
bool FormatHoldsRate(int format, int rate);

// libsndfile's own errors, by its error number, in its words.
const std::error_category& SoundFileCategory();

// A mono sound file written through libsndfile into a ReplacementFile: it
// takes the target's place only when finished. The library writes through
// our own file calls, so a failed write reports the system's own reason.
class SoundFileWriter {
public:
    SoundFileWriter() = default;
    ~SoundFileWriter();
    SoundFileWriter(const SoundFileWriter&) = delete;
    SoundFileWriter& operator=(const SoundFileWriter&) = delete;

    std::error_code Open(const std::string& path, int format, int rate);
    // Refuses, with std::errc::file_too_large, to take a plain WAV past
    // what its sizes can describe.
    std::error_code Write(const float* samples, std::size_t count);
    // Completes the file and puts it in the target's place.
    std::error_code Finish();

    // The state libsndfile's file calls work on.
    struct Io {
        int fd = -1;
        int error = 0; // the errno of the first failed call
    };

private:
    std::error_code FailureOf(int libraryError) const;

    files::ReplacementFile file_;
    Io io_;
    sf_private_tag* sound_ = nullptr;
    bool plainWav_ = false;
    std::int64_t written_ = 0;
};

} // namespace render
