// Re-encoding a chosen photo: encodeOwnerPhoto on a 6000 × 4000 camera-like
// JPEG and a 4000 × 3000 PNG, beside two references timed on the same files:
// ImageMagick as a process (resize to 1280 and a 330 KB size search) and the
// floor, libjpeg-turbo decoding with DCT scaling and one encode at quality 85.
// `photo_encode_bench --peak FILE` re-encodes FILE alone and prints the growth
// of the process's peak memory; the benchmark runs it once per picture.
#include "catalog/owner_photo.h"
#include "process_memory.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#ifdef SADORIK_HAVE_TURBOJPEG
#include <turbojpeg.h>
#endif

#include <cstdio>
#include <memory>

namespace {

using process_memory::resetPeak;
using process_memory::statusKiB;

// Noise, gradients and hard edges, so that the picture does not compress trivially.
QImage cameraLike(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    // The fixed seed makes the noise repeat from run to run, so timings of different runs are
    // taken on comparable pictures.
    QRandomGenerator random(2024);
    for (int y = 0; y < height; ++y) {
        // RGB32 stores one 32-bit value per pixel, which is why a scan line can be filled as
        // quint32.
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // One noise value from 0 to 47 goes into all three channels, so it varies brightness
            // rather than hue. In a picture 6000 wide, the last column's red is at most 254 / 2 +
            // 60 + 47 = 234, so the clamp to 255 is only a guard.
            const int noise = int(random.bounded(48));
            const int r = std::min(255, (x * 255) / width / 2 + 60 + noise);
            const int g = std::min(255, (y * 255) / height / 2 + 50 + noise);
            const int b = std::min(255, ((x + y) * 255) / (width + height) / 2 + 70 + noise);
            line[x] = qRgb(r, g, b);
        }
    }
    QPainter painter(&image);
    for (int i = 0; i < 400; ++i) {
        painter.setPen(
            QPen(QColor::fromHsv(int(random.bounded(360)), 200, 200), 1 + int(random.bounded(6))));
        painter.drawLine(int(random.bounded(width)), int(random.bounded(height)),
                         int(random.bounded(width)), int(random.bounded(height)));
    }
    return image;
}

// Both pictures as files, for the readers that need a path, and as the same bytes in memory. The
// directory is removed with the struct, so the paths hold only as long as it lives.
struct Pictures {
    QTemporaryDir dir;
    QString jpegPath;
    QString pngPath;
    QByteArray jpeg;
    QByteArray png;
};

// Built on the first call and kept until the process exits. Callers fetch it before their timing
// loop, so generating and saving the pictures is never timed.
const Pictures& pictures() {
    static const std::unique_ptr<Pictures> made = [] {
        auto p = std::make_unique<Pictures>();
        p->jpegPath = p->dir.filePath("camera.jpg");
        p->pngPath = p->dir.filePath("screen.png");
        cameraLike(6000, 4000).save(p->jpegPath, "JPEG", 92);
        cameraLike(4000, 3000).save(p->pngPath, "PNG");
        // The saved file is read back so that the in-process encoders get exactly the bytes
        // ImageMagick reads from disk.
        QFile jpeg(p->jpegPath);
        jpeg.open(QIODevice::ReadOnly);
        p->jpeg = jpeg.readAll();
        QFile png(p->pngPath);
        png.open(QIODevice::ReadOnly);
        p->png = png.readAll();
        return p;
    }();
    return *made;
}

void encodeOwnerPhotoJpeg(benchmark::State& state) {
    const QByteArray& file = pictures().jpeg;
    for (auto _ : state) {
        benchmark::DoNotOptimize(encodeOwnerPhotoNow(file));
    }
    state.counters["input_MB"] = double(file.size()) / 1e6;
}
BENCHMARK(encodeOwnerPhotoJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

void encodeOwnerPhotoPng(benchmark::State& state) {
    const QByteArray& file = pictures().png;
    for (auto _ : state) {
        benchmark::DoNotOptimize(encodeOwnerPhotoNow(file));
    }
}
BENCHMARK(encodeOwnerPhotoPng)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each iteration times a whole process: its start, reading the input, the resize, the size search
// and writing the output, which the next iteration overwrites.
void imageMagick(benchmark::State& state, const QString& input) {
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (convert.isEmpty()) {
        // SkipWithError only marks the run as failed and does not leave the function, so the
        // return is needed.
        state.SkipWithError("ImageMagick's convert is not installed");
        return;
    }
    const QString output = pictures().dir.filePath("magick.jpg");
    for (auto _ : state) {
        QProcess process;
        // The trailing > shrinks only pictures larger than the box and keeps their proportions:
        // 6000 x 4000 becomes 1280 x 853. No shell is involved, so it is not taken as a
        // redirection.
        process.start(convert,
                      {input, QStringLiteral("-resize"), QStringLiteral("1280x1280>"),
                       QStringLiteral("-define"), QStringLiteral("jpeg:extent=330KB"), output});
        process.waitForFinished(-1);
        if (process.exitCode() != 0) {
            state.SkipWithError("convert failed");
            return;
        }
    }
}
void imageMagickJpeg(benchmark::State& state) {
    imageMagick(state, pictures().jpegPath);
}
void imageMagickPng(benchmark::State& state) {
    imageMagick(state, pictures().pngPath);
}
// Wall-clock time matters here: the work happens in a child process, which this process's own CPU
// time does not include.
BENCHMARK(imageMagickJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(imageMagickPng)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef SADORIK_HAVE_TURBOJPEG
// The floor: DCT-scaled decode to the nearest size at or above 1280 on the
// long side, one encode at quality 85.
void turboFloorJpeg(benchmark::State& state) {
    const QByteArray& file = pictures().jpeg;
    tjhandle decoder = tjInitDecompress();
    tjhandle encoder = tjInitCompress();
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    // The header is read once, outside the loop, because the output size has to be known before
    // the pixel buffer can be allocated.
    tjDecompressHeader3(decoder, reinterpret_cast<const unsigned char*>(file.constData()),
                        static_cast<unsigned long>(file.size()), &width, &height, &subsampling,
                        &colourspace);
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    // Starting from full size, the loop keeps the smallest scaled size whose long side is still at
    // least 1280. For 6000 x 4000, 1/4 gives 1500 x 1000 and is taken, while 1/8 gives 750 and is
    // too small. Enlarging factors never win, and a picture already below 1280 stays at full size.
    int targetWidth = width, targetHeight = height;
    for (int i = 0; i < count; ++i) {
        const int w = TJSCALED(width, factors[i]);
        const int h = TJSCALED(height, factors[i]);
        if (std::max(w, h) >= 1280 && std::max(w, h) < std::max(targetWidth, targetHeight)) {
            targetWidth = w;
            targetHeight = h;
        }
    }
    // Four bytes per RGBA pixel, 6,000,000 for 1500 x 1000. The buffer is reused, so its
    // allocation is not timed.
    std::vector<unsigned char> pixels(size_t(targetWidth) * size_t(targetHeight) * 4);
    for (auto _ : state) {
        tjDecompress2(decoder, reinterpret_cast<const unsigned char*>(file.constData()),
                      static_cast<unsigned long>(file.size()), pixels.data(), targetWidth, 0,
                      targetHeight, TJPF_RGBA, TJFLAG_FASTDCT);
        // A null pointer lets tjCompress2 allocate the output itself. It is reset on each pass
        // because tjFree releases that buffer at the end of the pass.
        unsigned char* out = nullptr;
        unsigned long outSize = 0;
        tjCompress2(encoder, pixels.data(), targetWidth, 0, targetHeight, TJPF_RGBA, &out, &outSize,
                    TJSAMP_420, 85, 0);
        benchmark::DoNotOptimize(outSize);
        tjFree(out);
    }
    state.counters["decoded_width"] = targetWidth;
    tjDestroy(decoder);
    tjDestroy(encoder);
}
BENCHMARK(turboFloorJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// Re-encodes one file in this process and prints how far the peak grew.
int measurePeak(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return 1;
    }
    const QByteArray bytes = file.readAll();
    // The file's bytes are already in memory at this point, so they belong to the baseline and not
    // to the reported growth.
    resetPeak();
    const long before = statusKiB("VmRSS:");
    const QByteArray jpeg = encodeOwnerPhotoNow(bytes);
    const long after = statusKiB("VmHWM:");
    // The parent parses standard output as a single number in KiB, so nothing else may be printed
    // there.
    std::printf("%ld\n", after - before);
    // An empty result gives a nonzero exit code, which makes the parent report the peak as not
    // measured.
    return jpeg.isEmpty() ? 1 : 0;
}

// Runs this program again so that the peak is that of one encode, without the generated pictures
// and the benchmarks' own memory. A failure is printed and the benchmarks still run.
void reportPeak(const char* name, const QString& path, int width, int height) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--peak"), path});
    child.waitForFinished(-1);
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::printf("peak memory on the %s not measured: %s\n", name,
                    child.readAllStandardError().constData());
        return;
    }
    const long grownKiB = QString::fromLatin1(child.readAllStandardOutput()).trimmed().toLong();
    // KiB are converted to decimal megabytes to match the reference figure: 6000 x 4000 x 4 bytes
    // is 96.0 MB, 4000 x 3000 x 4 is 48.0 MB.
    std::printf("peak memory of encodeOwnerPhoto on the %s: +%.1f MB (full-size RGBA %.1f MB)\n",
                name, double(grownKiB) * 1024 / 1e6, double(width) * height * 4 / 1e6);
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // Handled before anything calls pictures(), so the child never generates them and its memory
    // holds little besides the one file.
    if (argc == 3 && QByteArray(argv[1]) == "--peak") {
        return measurePeak(QString::fromLocal8Bit(argv[2]));
    }
    benchmark::Initialize(&argc, argv);
    // This first use of pictures() creates the files, and they stay in place while the child reads
    // them.
    reportPeak("6000 x 4000 JPEG", pictures().jpegPath, 6000, 4000);
    reportPeak("4000 x 3000 PNG", pictures().pngPath, 4000, 3000);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
