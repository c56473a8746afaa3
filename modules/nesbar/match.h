// The pattern matcher of both methods: inputs, the GL objects, the passes,
// the collection, outputs and drawing.
#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue.h"
#include "coarse.h"
#include "collect.h"
#include "frame/run_args.h"
#include "gpu/gl_toolkit.h"
#include "gpu/list.h"
#include "passes.h"
#include "plan.h"
#include "sampling.h"

namespace nesbar {

class CGPUMatch {
 public:
  enum Program {
    kPhase1RotScale,
    kPhase2RotScale,
    kPhase1,
    kPhase2,
    kFull,
    kMaximum,
    kWindow,
    kScatter,
    kValues,
    kProgramCount
  };

  explicit CGPUMatch(int methodIndex) : method(methodIndex) {}
  virtual ~CGPUMatch();
  CGPUMatch(const CGPUMatch&) = delete;
  CGPUMatch& operator=(const CGPUMatch&) = delete;

  virtual void ReleaseGL(void* hostContext);
  bool Run(const frame::RunArgs& a);

  int method;
  gpu::CGLToolkit toolkit;
  // The pattern.
  int patternWidth = 0, patternHeight = 0, patternBpp = 0;
  PatternStats stats;
  SamplePoints points[2];
  int marginX = 6, marginY = 6;
  // The pattern's values as the coarse pass compares them (grey, transparent
  // pixels none; for the binary method grey whatever the alpha).
  PatternImage patternGrey;
  int targets[2] = {256, 512}, maxima[2] = {300, 600};
  GLuint patternTexture = 0, pointTextures[2] = {};
  gpu::CList results;  // of CResultListElem
  bool firstRun = true, usable = true, glReady = false;
  int32_t frameStamp = 0, patternStamp = 0;
  int width = 0, height = 0, bpp = 0;
  // Float targets of the frame's size: the phases' results and what the
  // passes that share out their work hand on.
  static constexpr int kTargets = 4;
  GLuint sourceTexture = 0, resultTextures[kTargets] = {};
  std::vector<float> readBack;
  GLuint programs[kProgramCount] = {};
  // Settings.
  SearchSettings search;
  float quality = 0.5f;
  float correlation[2] = {0.8f, 0.8f};
  bool coarseGiven = false;  // two values: the first bounds the coarse score
  // The coarse stage of the last run, and what it was planned for.
  CoarseStage coarse;
  struct CoarseKey {
    int patternStamp = 0, step = 0, points = 0;
    float threshold = 0, halfTurn = 0, halfScale = 0, requested = 0;
    bool operator==(const CoarseKey&) const = default;
  } coarseKey;
  bool coarsePlanned = false;
  // The coarse pass of the grey method compares the frame and the pattern
  // smoothed by a box mean of this radius (0: as they are), at those of the
  // phase's points far enough inside the pattern that a copy's smoothed
  // values there are the pattern's own.
  int coarseRadius = 0;
  SamplePoints coarsePoints;
  // Per sample point (x, y, the pattern's grey there less its mean) of each
  // phase and of the smoothed coarse pass, as the grey passes take them.
  std::vector<float> pointValues[2], coarseValues;
  GLuint coarseFrameTexture = 0, coarsePatternTexture = 0, coarsePointTexture = 0;
  int smoothedRadius = 0;  // of the smoothed frame texture, 0 for none
  bool frameFresh = true;  // the frame changed since it was last smoothed
  const uint8_t* framePixels = nullptr;
  std::vector<float> smoothFrame, smoothWork;
  float scores[2] = {0.8f, 0.8f};  // the passes' own
  // The binary grid's step of the coarse pass (its grid thinned), and the passes' steps.
  int coarseStep = 5, steps[2] = {5, 5};
  // The fine pass's places packed (packedCols x packedRows, 0 when it runs in
  // place): their frame pixels, and the texture of places and starting poses.
  int packedCols = 0, packedRows = 0;
  std::vector<int> packedPixels;
  std::vector<float> packedWork;
  GLuint placeTexture = 0;
  // The frame place of the packed coarse grid's first pixel.
  int gridOrigin[2] = {0, 0};
  int maxMatches = 1;
  bool drawOutputs = true;
  int samplingStep = 5;  // the binary method's grid
  float binaryThreshold = 0.5f;
  float lastScale = 1.0f;
  SearchPlan plan;
  char16_t message[256] = {};

 private:
  // False, with the text of the refusal, for inputs no search can run with.
  bool ReadInputs(const frame::RunArgs& a, std::u16string* refusal);
  bool SetUp();
  void PreparePattern(Frame* pattern);
  bool Render(const TRectangularRegion* region);
  // The coarse grid and score for the plan and the requested correlation.
  void PlanCoarse();
  // The smoothed frame for the coarse pass, where its radius asks for one.
  void SmoothFrame();
  // Draws program p into target from the frame, the pattern and the phase's
  // points, with texChan3 and texChan4 on units 3 and 4.
  void Pass(Program p, int phase, int target, int texChan3, int texChan4, const Share& share);
  // The sample points of pts with the pattern's grey there (from the
  // textures pattern and pointTexture) less its mean, into out.
  void TakeValues(GLuint pattern, GLuint pointTexture, const SamplePoints& pts, std::vector<float>* out);
  // The best result within the reaches along rows, then columns: from into
  // into, by way of via.
  void WindowBest(int from, int via, int into, long reachX, long reachY);
  // Keeps the results of from that none within the reaches beats.
  void Maximum(int from, int via, int into, long reachX, long reachY);
  // The passes of a phase without a search: one, or the binary grid's bands of rows.
  std::vector<Share> PlainShares(int phase) const;
  // The coarse grid's places lie in the box of columns first.x .. last.x and
  // rows first.y .. last.y of the frame (none when first > last).
  struct GridBox {
    int firstX = 0, firstY = 0, lastX = -1, lastY = -1;
  };
  int Phase1(long perCorrelation, const GridBox& box);
  int Phase2(int coarse, long perCorrelation);
  // The places the coarse target keeps, packed for the fine pass; false
  // (and the pass runs in place) where the frame is too narrow to pack.
  bool PackPlaces(int coarse);
  // The packed fine results of target back at their frame places.
  void UnpackPlaces(int target);
  // The kept places of target scored again over the whole pattern, those
  // below the requested correlation dropped.
  void RescoreWholePattern(int target);
  // The fine search's climb from state (coarse beside it); answers where it ended.
  int Climb(int state, int coarse, long perCorrelation);
  // The climb of the packed places, up to perPass steps a pass.
  int PackedClimb(int state, int coarse, long perPass);
  void WriteOutputs(const frame::RunArgs& a);
};

}  // namespace nesbar
