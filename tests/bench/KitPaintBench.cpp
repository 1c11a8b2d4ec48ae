// Repaints of the main window as the pop-up first shows it: the whole window, one goods cell,
// and beside them a hand-written cairo draw of the same scene with the same cached picture
// surfaces. The first argument picks the target: an image surface, or an X pixmap (needs
// DISPLAY) where the pictures live on the X server as they do on the window; the second the
// scene: the catalogue as the pop-up first shows it, or the lottery panel over it. Beside them,
// a frame with new texts on two labels, of ordinary length and of 1 MiB; and a page of six
// thumbnails that are JPEGs of a great many scans.
//   KitPaintBench --benchmark_counters_tabular=true

// The kit's headers first: GLib's TRUE and FALSE macros would break the Win32 types.
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <cairo-xlib.h>
#include <cairo.h>
#include <glib.h>
#include <pango/pangocairo.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "PaintTarget.h"
#include "duilib/PictureCache.h"
#include "duilib/PictureDecoder.h"
#include "duilib/SkinArchive.h"
#include "duilib/UIText.h"
#include "duilib/UIlib.h"
#include "support/BlankPng.h"
#include "support/ScanHeavyJpeg.h"

namespace {

using namespace DuiLib;

constexpr int kWidth = PaintTarget::kWidth;
constexpr int kHeight = PaintTarget::kHeight;

using Target = PaintTarget;

// The main window with the groups hidden that are hidden when it first shows (the catalogue),
// or with the lottery panel shown over it.
enum class Scene { Catalogue, Lottery };

struct MainWindow {
  std::string archive;
  CPaintManagerUI manager;
  CControlUI* root = nullptr;
  Scene scene;

  explicit MainWindow(Scene shown) : scene(shown) {
    std::ifstream file(TRADELARK_SKIN_ZIP, std::ios::binary);
    archive.assign(std::istreambuf_iterator<char>(file), {});
    CPaintManagerUI::SetResourceZip(archive.data(), static_cast<unsigned>(archive.size()));
    CDialogBuilder builder;
    root = builder.Create(u"TradeLarkMain.xml", nullptr, nullptr, &manager);
    if (!root) return;
    manager.AttachDialog(root);
    for (const char16_t* name :
         {u"lotteryAllUI", u"prizelistUI", u"TradelarkDetailInfo", u"linkmengchengUI"})
      manager.FindControl(name)->SetVisible(false);
    auto* goods = static_cast<CContainerUI*>(manager.FindControl(u"tradelark"));
    for (int i = 1; i <= 6; ++i) {
      auto* cell = static_cast<CContainerUI*>(
          goods->FindSubControl((u"goods_" + std::u16string(1, char16_t(u'0' + i))).c_str()));
      cell->FindSubControl(u"goods_image")->SetBkImage(u"tradelark/imageloading.png");
      cell->FindSubControl(u"goods_info")->SetText(u"精选好物 限时特价 第二件半价");
    }
    if (scene == Scene::Lottery) manager.FindControl(u"lotteryAllUI")->SetVisible(true);
  }
  // A goods cell, or the prize cell whose highlight the spin moves on.
  RECT Cell() const {
    if (scene == Scene::Lottery) return manager.FindControl(u"prize_5")->GetPos();
    auto* goods = static_cast<CContainerUI*>(manager.FindControl(u"tradelark"));
    return goods->FindSubControl(u"goods_5")->GetPos();
  }
};

// One drawing step of the hand-written scene.
struct Step {
  RECT rc;
  DWORD color = 0;
  const Picture* picture = nullptr;
  RECT dest{};
  std::string text;
  const PangoFontDescription* font = nullptr;
  UINT style = 0;
};

void Collect(CControlUI* control, CPaintManagerUI& manager, cairo_t* cr, std::vector<Step>& steps) {
  if (!control->IsVisible()) return;
  RECT rc = control->GetPos();
  if (control->GetBkColor() >> 24) {
    Step step;
    step.rc = rc;
    step.color = control->GetBkColor();
    steps.push_back(step);
  }
  auto addPicture = [&](const CDuiString& attribute) {
    ImageSpec spec = ParseImageSpec(attribute);
    if (spec.file.empty()) return;
    Step step;
    step.rc = rc;
    step.dest = spec.hasDest ? RECT{rc.left + spec.dest.left, rc.top + spec.dest.top,
                                    rc.left + spec.dest.right, rc.top + spec.dest.bottom}
                             : rc;
    step.picture = &manager.GetPictures().Get(spec.file, cr, step.dest.right - step.dest.left,
                                              step.dest.bottom - step.dest.top);
    if (step.picture->surface) steps.push_back(step);
  };
  addPicture(control->GetBkImage());
  if (auto* button = static_cast<CButtonUI*>(control->GetInterface(u"Button")))
    addPicture(button->GetNormalImage());
  if (auto* label = static_cast<CLabelUI*>(control->GetInterface(u"Label"));
      label && !label->GetText().empty()) {
    Step step;
    RECT pad = label->GetTextPadding();
    step.rc = {rc.left + pad.left, rc.top + pad.top, rc.right - pad.right, rc.bottom - pad.bottom};
    step.color = label->GetTextColor();
    step.text = ToUtf8(label->GetText());
    step.font = manager.GetFonts().Description(label->GetFont());
    step.style = label->GetTextStyle();
    steps.push_back(step);
  }
  if (auto* container = static_cast<CContainerUI*>(control->GetInterface(u"Container")))
    for (int i = 0; i < container->GetCount(); ++i)
      Collect(container->GetItemAt(i), manager, cr, steps);
}

void DrawByHand(cairo_t* cr, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    int w = step.rc.right - step.rc.left, h = step.rc.bottom - step.rc.top;
    if (!step.text.empty()) {
      PangoLayout* layout = pango_cairo_create_layout(cr);
      pango_layout_set_font_description(layout, step.font);
      pango_layout_set_text(layout, step.text.c_str(), -1);
      pango_layout_set_width(layout, w * PANGO_SCALE);
      pango_layout_set_ellipsize(
          layout, (step.style & DT_END_ELLIPSIS) ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE);
      if (step.style & DT_CENTER) pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
      cairo_set_source_rgb(cr, ((step.color >> 16) & 0xFF) / 255.0,
                           ((step.color >> 8) & 0xFF) / 255.0, (step.color & 0xFF) / 255.0);
      cairo_move_to(cr, step.rc.left, step.rc.top);
      pango_cairo_show_layout(cr, layout);
      g_object_unref(layout);
    } else if (step.picture) {
      int dw = step.dest.right - step.dest.left, dh = step.dest.bottom - step.dest.top;
      cairo_save(cr);
      cairo_rectangle(cr, step.dest.left, step.dest.top, dw, dh);
      cairo_clip(cr);
      cairo_translate(cr, step.dest.left, step.dest.top);
      cairo_scale(cr, double(dw) / step.picture->width, double(dh) / step.picture->height);
      cairo_set_source_surface(cr, step.picture->surface, 0, 0);
      cairo_paint(cr);
      cairo_restore(cr);
    } else {
      cairo_set_source_rgba(cr, ((step.color >> 16) & 0xFF) / 255.0,
                            ((step.color >> 8) & 0xFF) / 255.0, (step.color & 0xFF) / 255.0,
                            (step.color >> 24) / 255.0);
      cairo_rectangle(cr, step.rc.left, step.rc.top, w, h);
      cairo_fill(cr);
    }
  }
}

Scene SceneOf(const benchmark::State& state) {
  return state.range(1) ? Scene::Lottery : Scene::Catalogue;
}

bool Prepare(benchmark::State& state, Target& target, MainWindow& window) {
  if (!window.root) {
    state.SkipWithError("no main layout");
    return false;
  }
  if (state.range(0) == 1 && !target.display) {
    state.SkipWithError("no X display");
    return false;
  }
  window.manager.Render(reinterpret_cast<HDC>(target.cr),
                        {0, 0, kWidth, kHeight});  // first frame decodes
  target.Finish();
  return true;
}

void ReportUploads(benchmark::State& state, MainWindow& window, size_t uploadsBefore) {
  state.counters["uploads_during_run"] =
      static_cast<double>(window.manager.GetPictures().GetStats().uploads - uploadsBefore);
}

void BM_FullRepaint(benchmark::State& state) {
  Target target(state.range(0) == 1);
  MainWindow window(SceneOf(state));
  if (!Prepare(state, target, window)) return;
  size_t uploads = window.manager.GetPictures().GetStats().uploads;
  for (auto _ : state) {
    window.manager.Render(reinterpret_cast<HDC>(target.cr), {0, 0, kWidth, kHeight});
    target.Finish();
  }
  ReportUploads(state, window, uploads);
}

void BM_OneCellRepaint(benchmark::State& state) {
  Target target(state.range(0) == 1);
  MainWindow window(SceneOf(state));
  if (!Prepare(state, target, window)) return;
  RECT cell = window.Cell();
  size_t uploads = window.manager.GetPictures().GetStats().uploads;
  for (auto _ : state) {
    window.manager.Render(reinterpret_cast<HDC>(target.cr), cell);
    target.Finish();
  }
  ReportUploads(state, window, uploads);
}

void BM_HandWrittenFullRepaint(benchmark::State& state) {
  Target target(state.range(0) == 1);
  MainWindow window(SceneOf(state));
  if (!Prepare(state, target, window)) return;
  std::vector<Step> steps;
  Collect(window.root, window.manager, target.cr, steps);
  for (auto _ : state) {
    cairo_save(target.cr);
    cairo_set_operator(target.cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(target.cr);
    cairo_restore(target.cr);
    DrawByHand(target.cr, steps);
    target.Finish();
  }
  state.counters["steps"] = static_cast<double>(steps.size());
}

// The first draw of a picture file: read, decoded and uploaded, or refused when its header
// claims too many pixels. Arg: 0 a picture of the window's size, 1 one of 20000 x 20000 pixels
// (a 48 KiB file), both drawn at their size on an image surface; 2 one of 4096 x 4096 pixels
// (a 49 KiB file) drawn into a goods cell of 110 x 110 on an X pixmap, as a downloaded
// thumbnail is drawn on the window.
void BM_FirstDrawOfAPictureFile(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const std::string path = "/tmp/tradelark-bench-first-draw-" + std::to_string(kind) + ".png";
  const int width = kind == 1 ? 20000 : kind == 2 ? 4096 : kWidth;
  const int height = kind == 1 ? 20000 : kind == 2 ? 4096 : kHeight;
  std::ofstream(path, std::ios::binary) << BlankPng(width, height);
  const RECT dest = kind == 2 ? RECT{0, 0, 110, 110} : RECT{0, 0, width, height};
  Target target(kind == 2);
  if (kind == 2 && !target.display) return state.SkipWithError("no X display");
  SkinArchive noArchive;
  bool drawn = false;
  for (auto _ : state) {
    PictureCache cache(noArchive);
    cache.Draw(target.cr, path, dest);
    target.Finish();
    drawn = cache.Get(path, target.cr, dest.right, dest.bottom).surface != nullptr;
  }
  std::remove(path.c_str());
  state.counters["drawn"] = drawn;
}

// A goods name set on a cell and a nickname on the title bar, then their frame painted on an
// image surface: names of ordinary length, or of 1 MiB each (what a server may send), of which a
// label lays out only what it can show. Each round sets new texts, so each is laid out anew.
void BM_NewLongTextsPainted(benchmark::State& state) {
  Target target(false);
  MainWindow window(Scene::Catalogue);
  if (!window.root) return state.SkipWithError("no main layout");
  const std::size_t bytes = state.range(0) ? 1024 * 1024 : 60;
  auto* goods = static_cast<CContainerUI*>(window.manager.FindControl(u"tradelark"));
  CControlUI* info =
      static_cast<CContainerUI*>(goods->FindSubControl(u"goods_5"))->FindSubControl(u"goods_info");
  CControlUI* nickname = window.manager.FindControl(u"wxusername");
  std::u16string texts[2];
  for (int i = 0; i < 2; ++i)
    while (texts[i].size() * 3 < bytes) texts[i] += i ? u"加厚保温杯" : u"不锈钢家庭装";
  int round = 0;
  for (auto _ : state) {
    const std::u16string& text = texts[++round % 2];
    info->SetText(text.c_str());
    nickname->SetText(text.c_str());
    window.manager.Render(reinterpret_cast<HDC>(target.cr), {0, 0, kWidth, kHeight});
    target.Finish();
  }
  state.counters["text_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_NewLongTextsPainted)->ArgName("MiB")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_FirstDrawOfAPictureFile)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

double CpuMs(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The largest scan-heavy JPEG of at most `bytes` bytes.
std::string ScanHeavyJpegOf(std::size_t bytes) {
  std::size_t scans = 1;
  while (ScanHeavyJpegSize(scans * 2) <= bytes) scans *= 2;
  for (std::size_t step = scans / 2; step > 0; step /= 2)
    if (ScanHeavyJpegSize(scans + step) <= bytes) scans += step;
  return ScanHeavyJpeg(scans);
}

// The six goods cells of a fresh main window given thumbnails that are 512 x 512 JPEGs of a great
// many scans (one decode of such a file takes tens of seconds), painted until the kit is idle:
// the UI thread's CPU time (the manual time, and "ui_ms_most") and the other threads' (the
// decoder's, "decoder_ms_most"). Arg: 0 files of 1 MiB (87,000 scans, within the at-once bytes),
// 1 files of 16 MiB (the download bound; the decoder thread reads them).
void BM_PageOfScanHeavyThumbnails(benchmark::State& state) {
  const std::size_t bytes = state.range(0) ? 16u << 20 : 1u << 20;
  const std::string jpeg = ScanHeavyJpegOf(bytes);
  std::vector<std::string> paths;
  for (int i = 1; i <= 6; ++i) {
    paths.push_back("/tmp/tradelark-bench-scans-" + std::to_string(i) + ".jpg");
    std::ofstream(paths.back(), std::ios::binary) << jpeg;
  }
  Target target(false);
  double uiMost = 0, decoderMost = 0;
  for (auto _ : state) {
    MainWindow window(Scene::Catalogue);
    if (!window.root) return state.SkipWithError("no main layout");
    auto* goods = static_cast<CContainerUI*>(window.manager.FindControl(u"tradelark"));
    const double uiStart = CpuMs(CLOCK_THREAD_CPUTIME_ID);
    const double allStart = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    for (int i = 1; i <= 6; ++i) {
      const std::u16string path(paths[i - 1].begin(), paths[i - 1].end());
      static_cast<CContainerUI*>(
          goods->FindSubControl((u"goods_" + std::u16string(1, char16_t(u'0' + i))).c_str()))
          ->FindSubControl(u"goods_image")
          ->SetBkImage(path.c_str());
    }
    window.manager.Render(reinterpret_cast<HDC>(target.cr), {0, 0, kWidth, kHeight});
    while (PictureDecoder::Pending() > 0) g_main_context_iteration(nullptr, TRUE);
    window.manager.Render(reinterpret_cast<HDC>(target.cr), {0, 0, kWidth, kHeight});
    target.Finish();
    const double ui = CpuMs(CLOCK_THREAD_CPUTIME_ID) - uiStart;
    uiMost = std::max(uiMost, ui);
    decoderMost = std::max(decoderMost, CpuMs(CLOCK_PROCESS_CPUTIME_ID) - allStart - ui);
    state.SetIterationTime(ui / 1e3);
  }
  for (const std::string& path : paths) std::remove(path.c_str());
  state.counters["file_bytes"] = static_cast<double>(jpeg.size());
  state.counters["ui_ms_most"] = uiMost;
  state.counters["decoder_ms_most"] = decoderMost;
}
BENCHMARK(BM_PageOfScanHeavyThumbnails)
    ->ArgName("16MiB")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A picture file shown and set again unchanged (as the detail's picture and a head picture are),
// until the kit is idle again; the counter "set_us" is the time SetBkImage itself takes on the
// UI thread. Arg: 0 a goods picture of 220 x 220 pixels, 1 one of 4096 x 4096 (49 KiB).
void BM_SetAnUnchangedPictureAgain(benchmark::State& state) {
  const int side = state.range(0) == 1 ? 4096 : 220;
  const std::string path = "/tmp/tradelark-bench-set-again-" + std::to_string(side) + ".png";
  std::ofstream(path, std::ios::binary) << BlankPng(side, side);
  CPaintManagerUI manager;
  CDialogBuilder builder;
  const std::u16string name(path.begin(), path.end());
  const std::u16string xml =
      uR"(<Window size="110,110"><VerticalLayout><Label name="picture" )"
      uR"(float="true" pos="0,0,110,110" bkimage=")" +
      name + uR"(" /></VerticalLayout></Window>)";
  CControlUI* root = builder.Create(xml.c_str(), nullptr, nullptr, &manager);
  if (!root) return state.SkipWithError("no layout");
  manager.AttachDialog(root);
  Target target(false);
  const auto idle = [&] {
    while (PictureDecoder::Pending() > 0) g_main_context_iteration(nullptr, TRUE);
    manager.Render(reinterpret_cast<HDC>(target.cr), RECT{0, 0, 110, 110});
  };
  manager.Render(reinterpret_cast<HDC>(target.cr), RECT{0, 0, 110, 110});
  idle();
  CControlUI* picture = manager.FindControl(u"picture");
  double setSeconds = 0;
  for (auto _ : state) {
    const auto before = std::chrono::steady_clock::now();
    picture->SetBkImage(name.c_str());
    setSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    idle();
  }
  std::remove(path.c_str());
  state.counters["set_us"] = benchmark::Counter(setSeconds * 1e6 / state.iterations());
  state.counters["decodes"] = static_cast<double>(manager.GetPictures().GetStats().decodes);
}

BENCHMARK(BM_SetAnUnchangedPictureAgain)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Args: target (0 image, 1 X pixmap), scene (0 catalogue, 1 lottery).
BENCHMARK(BM_HandWrittenFullRepaint)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullRepaint)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneCellRepaint)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
