// copy_frame through RunMethod and the stand-in host.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "talvix/host.hpp"
#include "test_frames.h"

namespace {

// Method index that SetUpTestSuite checks against findMethod("copy_frame"); every RunContext and
// create call below uses it, so a change in the module's method order fails the suite setup rather
// than running another method.
constexpr int kCopyFrame = 4;

// Loads the module once for the whole suite; every test shares the static pointer and builds its
// own RunContext from it.
class CopyFrame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    // release() hands ownership to the raw static, which TearDownTestSuite deletes; on a failed
    // load the assertion prints the text the loader wrote into error.
    module_ = talvix::Module::load("ilvant", &error).release();
    ASSERT_NE(module_, nullptr) << error;
    ASSERT_EQ(module_->findMethod("copy_frame"), kCopyFrame);
  }
  static void TearDownTestSuite() {
    delete module_;
    module_ = nullptr;
  }
  static talvix::Module* module_;
};

talvix::Module* CopyFrame::module_ = nullptr;

TEST_F(CopyFrame, CopiesHeaderAndPixelsBitExact) {
  // 3 bit depths x 5 widths x 3 depths give 45 runs; at 24 bpp the widths give rows of 3, 9, 15,
  // 21 and 99 bytes, none a multiple of four.
  for (int bpp : {8, 24, 32}) {
    for (int w : {1, 3, 5, 7, 33}) {
      for (int d : {1, 2, 5}) {
        SCOPED_TRACE(testing::Message() << bpp << " bpp, " << w << " x " << d);
        const talvix::FrameBuffer in =
            test_frames::Pattern(w, d, bpp, static_cast<uint32_t>(bpp * 1000 + w * 10 + d), true);
        talvix::RunContext ctx(*module_, kCopyFrame);
        ctx.fillNewFrames(0xCD);  // an uncopied byte would show
        ctx.setFrame(u"Input frame", in);
        const talvix::RunResult r = ctx.run(module_->create(kCopyFrame));
        ASSERT_TRUE(r.ok) << talvix::ToUtf8(r.error);
        const talvix::FrameBuffer* out = ctx.frame(u"Output frame");
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->width(), w);
        EXPECT_EQ(out->depth(), d);
        EXPECT_EQ(out->bpp(), bpp);
        // Comparing the whole byte vector checks the header as well as every pixel byte, so any
        // byte still at the 0xCD fill fails here.
        EXPECT_EQ(out->bytes(), in.bytes());
        EXPECT_TRUE(ctx.warnings().empty());
      }
    }
  }
}

// A frame header of the given geometry with no pixels behind it.
talvix::FrameBuffer EmptyFrame(int bpp) {
  // The vector holds exactly the header; with h value-initialised the width and height stay zero,
  // so the frame is 0 x 0.
  talvix::FrameBuffer f;
  f.bytes().assign(sizeof(BitmapInfoHeader), 0);
  BitmapInfoHeader h{};
  h.biSize = 40;
  h.biPlanes = 1;
  h.biBitCount = static_cast<uint16_t>(bpp);
  std::memcpy(f.bytes().data(), &h, sizeof h);
  return f;
}

// Each case leaves the context with one fault; the run must fail with exactly that text and
// register no output frame.
TEST_F(CopyFrame, MissingFramesGiveTheirTexts) {
  const std::u16string noInput = u"error: Cannot get input frame \"Input frame\"";
  const std::u16string noOutput = u"error: Cannot get output frame";
  struct Case {
    const char* what;
    // A plain function pointer is enough because none of the lambdas captures anything.
    void (*prepare)(talvix::RunContext&);
    std::u16string error;
  };
  // The last case shows that a 0 x 0 input gets past the input step and is reported as the
  // output-frame failure.
  const Case cases[] = {
      {"input not set", [](talvix::RunContext&) {}, noInput},
      {"input unnamed",
       [](talvix::RunContext& c) {
         c.setFrame(u"Input frame", talvix::FrameBuffer::make(2, 2, 8));
         c.setUnnamed(u"Input frame");
       },
       noInput},
      {"output unnamed",
       [](talvix::RunContext& c) {
         c.setFrame(u"Input frame", talvix::FrameBuffer::make(2, 2, 8));
         c.setUnnamed(u"Output frame");
       },
       noOutput},
      {"0 x 0 input", [](talvix::RunContext& c) { c.setFrame(u"Input frame", EmptyFrame(8)); }, noOutput},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    talvix::RunContext ctx(*module_, kCopyFrame);
    c.prepare(ctx);
    const talvix::RunResult r = ctx.run(module_->create(kCopyFrame));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, c.error);
    EXPECT_TRUE(ctx.outputFrameNames().empty());
  }
}

// The error text is cut to errLen + 1 characters; when it fills the buffer
// exactly there is no terminator, and nothing is written behind it.
TEST_F(CopyFrame, ErrorTextStaysWithinErrLenPlusOne) {
  const std::u16string text = u"error: Cannot get input frame \"Input frame\"";
  const int full = static_cast<int>(text.size());
  // 0 and 9 cut the text short, full - 1 fills errLen + 1 = full characters with no terminator,
  // and full and 255 leave room for the whole text plus zeros.
  for (int errLen : {0, 9, full - 2, full - 1, full, 255}) {
    SCOPED_TRACE(testing::Message() << "errLen " << errLen);
    talvix::RunContext ctx(*module_, kCopyFrame);
    const talvix::RunResult r = ctx.run(module_->create(kCopyFrame), errLen);
    EXPECT_FALSE(r.ok);
    // substr stops at the text end, so for errLen of full or more the expected text is the whole
    // message; for errLen 9 it is the first ten characters, "error: Can".
    EXPECT_EQ(r.error, text.substr(0, static_cast<size_t>(errLen) + 1));
    const std::vector<char16_t>& buf = ctx.errorBuffer();
    ASSERT_EQ(buf.size(), static_cast<size_t>(errLen) + 2);
    for (int i = 0; i <= errLen; ++i) {
      // Positions past the text must read zero, which for errLen 255 covers everything after the
      // message's last character.
      const char16_t want = i < full ? text[i] : u'\0';
      ASSERT_EQ(buf[i], want) << "character " << i;
    }
  }
}

}  // namespace
