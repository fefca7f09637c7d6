// zuno-pictures: draws the documentation's pictures from the real program and either writes
// them into the source tree or checks that the committed ones are still what it draws.
//   zuno-pictures write SOURCE_DIR
//   zuno-pictures check SOURCE_DIR
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "example_run.h"
#include "example_scripts.h"
#include "display/icon_pixels.h"
#include "pictures.h"

struct NamedImage {
  std::string path;  // relative to the source directory
  Image picture;
};

constexpr int screenshotScale = 4;

// Builds the pictures in memory and leaves writing or comparing to the caller. An example that
// fails is reported and left out while the rest are still drawn. ok is only ever cleared here, so
// the caller must start it as true.
static std::vector<NamedImage> DrawAllPictures(const std::string& sourceDir, bool* ok) {
  std::vector<NamedImage> pictures;
  pictures.push_back({"docs/images/colours.png", ColourChart()});
  pictures.push_back({"docs/images/font.png", FontSheet()});
  for (const ExampleScript& script : ExampleScripts()) {
    std::string source = ReadFile(sourceDir + "/examples/" + script.name + ".s");
    ExampleRun run = RunExample(source, script.steps);
    if (run.error || run.blitCount == 0) {
      std::fprintf(stderr, "zuno-pictures: examples/%s.s: %s\n", script.name.c_str(),
                   run.error ? run.error : "nothing was shown");
      *ok = false;
      continue;
    }
    pictures.push_back({"docs/images/example-" + script.name + ".png",
                        ScreenImage(run.shown, screenshotScale)});
  }
  for (const IconImage& icon : IconImages) {
    Image picture = BlankImage(icon.size, icon.size, 0);
    // Replaces the blank pixels with the icon's own size * size values, so a size of 16 would take
    // 256 of them.
    picture.pixels.assign(icon.argb, icon.argb + icon.size * icon.size);
    pictures.push_back({"data/icons/zuno-" + std::to_string(icon.size) + ".png", picture});
  }
  return pictures;
}

// Compares decoded pixels and not file bytes, so a PNG compressed in another way still matches.
// The dimensions count too, since 2 by 8 and 4 by 4 hold equally many pixels.
static bool SameImage(const Image& a, const Image& b) {
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

int main(int argc, char** argv) {
  // strcmp gives 0 on a match, so the mode is refused only when both calls give nonzero.
  if (argc != 3 || (std::strcmp(argv[1], "write") && std::strcmp(argv[1], "check"))) {
    std::fprintf(stderr, "usage: zuno-pictures write|check SOURCE_DIR\n");
    return 2;
  }
  bool writing = !std::strcmp(argv[1], "write");
  std::string sourceDir = argv[2];
  // Must come before the drawing, whose example runs need the hooks in place.
  PrepareHeadlessMachine();
  bool ok = true;
  for (const NamedImage& named : DrawAllPictures(sourceDir, &ok)) {
    std::string path = sourceDir + "/" + named.path;
    Image committed;
    if (writing) {
      if (!WritePng(path, named.picture)) {
        std::fprintf(stderr, "zuno-pictures: cannot write %s\n", path.c_str());
        ok = false;
      }
    } else if (!ReadPng(path, &committed) || !SameImage(committed, named.picture)) {
      std::fprintf(stderr, "zuno-pictures: %s is not what the program draws now; "
                   "run `cmake --build BUILD --target docs-pictures` and commit it\n",
                   named.path.c_str());
      ok = false;
    }
  }
  // Failures do not end the loop, so one run reports every picture that differs before it returns
  // 1.
  return ok ? 0 : 1;
}
