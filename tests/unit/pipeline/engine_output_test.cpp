/*
 * Covers the text that passes between the app and the download engine: the arguments sent, the
 * addresses accepted, the lines read back and the class given to an error. The markers SONDREL and
 * SONDRELFILE tie the parts together, because the arguments make the engine print them and the two
 * line parsers look for them. Changing a marker therefore means changing the arguments and the
 * parser together.
 */
#include "core/pipeline/engine_output.h"

#include <gtest/gtest.h>

#include "core/pipeline/download_error.h"
#include "core/pipeline/video_address.h"
#include "core/runtime/path_text.h"

namespace sondrel::pipeline {
namespace {

// The whole list is compared, so adding or moving an option means updating it here. The bare --
// stands right before the address, which ends option parsing so that the address can't be taken
// for an option.
TEST(EngineArguments, FixedOrderWithTheFolderTemplateAndQuickJs) {
  auto args = engineArguments("https://www.youtube.com/watch?v=x", "/tmp/work/item-1", kAudioFormat,
                              "/opt/sondrel/qjs");
  std::vector<std::string> expected{
      "--no-playlist", "--no-warnings", "--newline",
      "--progress", "--color", "never", "--progress-template",
      "download:SONDREL %(progress._percent_str)s %(progress._speed_str)s", "-f",
      "bestaudio[ext=m4a]/bestaudio[acodec=opus]/bestaudio", "-o",
      paths::join({"/tmp/work/item-1", "source.%(ext)s"}), "--no-mtime", "--retries", "3", "--fragment-retries", "3",
      "--socket-timeout", "20", "--throttled-rate", "100K", "--no-js-runtimes", "--js-runtimes",
      "quickjs:/opt/sondrel/qjs", "--print", "after_move:SONDRELFILE %(filepath)s",
      "--no-simulate", "--", "https://www.youtube.com/watch?v=x"};
  EXPECT_EQ(args, expected);

  // Cookies: the browser's name goes in just before the marked file line.
  auto withCookies = engineArguments("https://www.youtube.com/watch?v=x", "/tmp/work/item-1",
                                     kAudioFormat, "/opt/sondrel/qjs", "firefox");
  // The last five arguments are --print, its template, --no-simulate, -- and the address, so this
  // inserts the pair right before --print.
  expected.insert(expected.end() - 5, {"--cookies-from-browser", "firefox"});
  EXPECT_EQ(withCookies, expected);
}

// The host must be one of the video sites as a whole name, in either case. A site name used as the
// start of a longer host, in the path, or before an @ does not count; in the last form the real
// host is what follows the @. Spaces, line breaks and backslashes are refused too, as is text that
// looks like an option.
TEST(VideoAddress, OnlyWebAddressesOfTheVideoSites) {
  struct Case {
    const char* url;
    bool accepted;
  };
  for (const auto& [url, accepted] : std::vector<Case>{
           {"https://www.youtube.com/watch?v=abc", true},
           {"https://music.youtube.com/watch?v=abc", true},
           {"http://youtube.com/watch?v=abc", true},
           {"https://m.youtube.com/watch?v=abc", true},
           {"https://youtu.be/abc", true},
           {"HTTPS://WWW.YOUTUBE.COM/watch?v=abc", true},
           {"--exec=touch /tmp/x", false},
           {"--batch-file=/etc/passwd", false},
           {"-o/etc/x", false},
           {"file:///etc/passwd", false},
           {"ytsearch:some song", false},
           {"https://example.com/watch?v=abc", false},
           {"https://www.youtube.com.example.com/watch", false},
           {"https://evil.example/www.youtube.com", false},
           {"https://www.youtube.com@evil.example/watch", false},
           {"https://www.youtube.com\\@evil.example/watch", false},
           {"https://www.youtube.com/watch?v=a b", false},
           {"https://www.youtube.com/watch?v=a\nb", false},
           {"", false},
       }) {
    EXPECT_EQ(isVideoAddress(url), accepted) << url;
  }
}

// A line needs the marker, a number and a speed to count. Outer white space is ignored, but other
// text before the marker is not. 100.0% is reported as 99, and a speed of NA becomes no speed.
// SONDRELFILE begins with the same letters and must not be read as progress.
TEST(EngineOutput, ProgressLines) {
  struct Case {
    const char* line;
    std::optional<double> percent;
    std::optional<std::string> speed;
  };
  for (const auto& [line, percent, speed] : std::vector<Case>{
           {"SONDREL   5.3% 2.10MiB/s", 5.3, "2.10MiB/s"},
           {"SONDREL 100.0% NA", 99, std::nullopt},
           {"  SONDREL 42.0% 1.50MiB/s\r", 42, "1.50MiB/s"},
           {"SONDREL 42.0%", std::nullopt, std::nullopt},
           {"SONDRELFILE /x/source.m4a", std::nullopt, std::nullopt},
           {"[download] SONDREL 5% 1KiB/s", std::nullopt, std::nullopt},
           {"SONDREL abc% 1KiB/s", std::nullopt, std::nullopt},
       }) {
    auto progress = parseProgressLine(line);
    EXPECT_EQ(progress.has_value(), percent.has_value()) << line;
    // The check above goes on after a failure, so both values are tested before they are read.
    if (progress && percent) {
      EXPECT_DOUBLE_EQ(progress->percent, *percent) << line;
      EXPECT_EQ(progress->speed, speed) << line;
    }
  }
}

TEST(EngineOutput, FileLinesKeepThePathAfterTheMarker) {
  // The space and carriage return at the end are trimmed, while the space inside the path stays.
  // Unlike a progress line, a file line must start with the marker itself.
  EXPECT_EQ(parseFileLine("SONDRELFILE /w/item 1/source.webm \r"), "/w/item 1/source.webm");
  EXPECT_EQ(parseFileLine(" SONDRELFILE /w/source.webm"), std::nullopt);
  EXPECT_EQ(parseFileLine("SONDREL 5% 1KiB/s"), std::nullopt);
}

// Several texts fit more than one rule, so order matters. "Sign in to confirm your age" shares its
// opening with the bot check, and "This content isn't available" comes with a session limit that
// must win over unavailable.
TEST(ClassifyFailure, RulesInOrder) {
  struct Case {
    std::string errorText;
    const char* failureClass;
    std::string message;
    // The default lets most cases leave the wait out, which then expects that none was found. A
    // plain HTTP 429 is rate limited but states no time.
    std::optional<std::int64_t> statedWaitMs = std::nullopt;
  };
  // Longer than the 180 characters of detail that a message keeps, so the expected text is cut
  // there.
  std::string longLine(300, 'x');
  const std::string botBlock = "YouTube asked this computer to prove it isn't a bot. Try again later.";
  const std::string rateLimited = "YouTube is rate limiting this connection.";
  // For an unknown failure the detail comes from the last ERROR line, trimmed: "second problem",
  // without the lines around it. Text with no ERROR line gives the bare message. Stated waits
  // become milliseconds, so an hour is 3'600'000 and 30 minutes are 1'800'000. The bot check is
  // matched with a straight and with a curly apostrophe.
  for (const auto& [text, failureClass, message, statedWaitMs] : std::vector<Case>{
           {"ERROR: [youtube] xyz: Sign in to confirm your age. This video may be inappropriate "
            "for some users.",
            "age_restricted", "This video is age-restricted."},
           {"ERROR: [youtube] xyz: Sign in to confirm you are not a bot", "bot_block",
            "YouTube asked this computer to prove it isn't a bot. Try again later."},
           {"ERROR: The uploader has not made this video available in your country",
            "region_blocked", "This recording is not available in your country."},
           {"ERROR: [youtube] xyz: Private video", "unavailable",
            "The source video is no longer available."},
           {"ERROR: unable to download video data: HTTP Error 403: Forbidden", "download_refused",
            "YouTube refused the download."},
           {"ERROR: HTTP Error 429: Too Many Requests", "rate_limited",
            "YouTube is rate limiting this connection."},
           {"WARNING: x\nERROR: [Errno -3] Temporary failure in name resolution", "network",
            "The connection dropped."},
           {"something odd happened", "unknown", "Download failed."},
           {"ERROR: first\nnoise\nERROR:   second problem\r\nmore", "unknown",
            "Download failed: second problem"},
           {"ERROR: " + longLine, "unknown", "Download failed: " + longLine.substr(0, 180)},
           // What the engine prints when YouTube holds a whole session back.
           {"ERROR: [youtube] xyz: This content isn't available, try again later. The current "
            "session has been rate-limited by YouTube for up to an hour. It is recommended to use "
            "`-t sleep` to add a delay between video requests to avoid exceeding the rate limit.",
            "rate_limited", rateLimited, 3'600'000},
           {"ERROR: [youtube] xyz: This content isn't available, try again later. Your account "
            "has been rate-limited by YouTube for up to an hour.",
            "rate_limited", rateLimited, 3'600'000},
           {"ERROR: [youtube] xyz: The current session has been rate-limited by YouTube for up "
            "to 30 minutes.",
            "rate_limited", rateLimited, 1'800'000},
           {"ERROR: [youtube] xyz: Sign in to confirm you\u2019re not a bot. Use "
            "--cookies-from-browser or --cookies for the authentication.",
            "bot_block", botBlock},
           {"ERROR: [youtube] xyz: Sign in to confirm you're not a bot. Use "
            "--cookies-from-browser or --cookies for the authentication.",
            "bot_block", botBlock},
           {"ERROR: [youtube] xyz: YouTube is requiring a captcha challenge before playback",
            "bot_block", botBlock},
       }) {
    auto error = classifyFailure(text);
    EXPECT_EQ(error.failureClass, failureClass) << text;
    // message is a std::string, so this compares the text and not two pointers.
    EXPECT_EQ(error.what(), message) << text;
    EXPECT_EQ(error.statedWaitMs, statedWaitMs) << text;
  }
}

// The classes retried are those where another attempt may turn out differently. A name nobody
// defined is not retried, although the class called "unknown" is.
TEST(FailureClasses, RetriedOnlyWhereTheQueueMayTryAgain) {
  for (auto name : {"download_refused", "rate_limited", "network", "unknown", "missing_file", "decode"})
    EXPECT_TRUE(isRetried(name)) << name;
  for (auto name : {"age_restricted", "bot_block", "region_blocked", "unavailable", "cancelled",
                    "no_match", "search_failed", "made_up"})
    EXPECT_FALSE(isRetried(name)) << name;
  // Both sides are C strings here, so EXPECT_EQ would compare their addresses.
  EXPECT_STREQ(DownloadError::of("cancelled").what(), "Cancelled");
}

}  // namespace
}  // namespace sondrel::pipeline
