/*
 * Compares a model voice with the learner's recording and draws score, waveforms, pitch contours
 * and clickable stretches. SetItem writes both voices to work files and starts a worker thread;
 * its result is queued back to OnResult on the view's thread, which stores it, repaints and emits
 * resultShown. A click on a stretch leads to PlayStretch, and a timer then steps from the model's
 * part to the learner's. The two files are shared by analysis and playback, so both are stopped
 * before the files are rewritten. A generation number tells current results from stale ones.
 */
#include "ui/voice_compare_view.h"

#include "settings/work_folder.h"
#include "ui/voice_engine.h"

#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace fs = std::filesystem;

const char* const CVoiceCompareView::kMeaning =
    "원어민 음성과 소리·리듬·억양이 얼마나 비슷한지 보여 줍니다. 발음 점수는 아닙니다.";

namespace {

// Our skin: text is white or near white on the dark panels (above 10:1), the model blue
// and the learner amber both above 7:1 on the panel they are drawn on.
const QColor kBack(0x18, 0x24, 0x33);
const QColor kPanel(0x22, 0x31, 0x44);
const QColor kText(0xFF, 0xFF, 0xFF);
const QColor kSoftText(0xD8, 0xE2, 0xEE);
const QColor kModel(0x8C, 0xCF, 0xFF);
const QColor kTake(0xFF, 0xC8, 0x57);
// Partly transparent, so the panel colour shows through the shading.
const QColor kStretchFill(0xFF, 0x6B, 0x5A, 70);
const QColor kStretchEdge(0xFF, 0x8A, 0x7A);
const QColor kGrid(0x3A, 0x4C, 0x62);

// Fixed pixel positions work because the constructor gives the view a fixed size.
const QRect kScoreBox(16, 14, 170, 76);
const QRect kMeaningBox(200, 14, 544, 44);
const QRect kLegendBox(200, 60, 544, 26);
const QRect kHintBox(16, 440, 728, 28);
const char kHint[] = "붉은 구간을 누르면 그 부분을 원어민, 나의 녹음 순서로 들려 줍니다.";
const char kBusy[] = "분석 중...";
const char kNoModel[] = "원어민 음성이 없습니다.";

bool WriteBytes(const fs::path& path, const unsigned char* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    // Buffered bytes may be written only at fclose, so a failure there means the file is
    // incomplete. A size of 0 leaves an empty file and counts as success.
    if (std::fclose(f) != 0) ok = false;
    return ok;
}

QFont ViewFont(int pixels, bool bold) {
    QFont f(QStringLiteral("NanumGothic"));
    // Sized in pixels, not points, so the text keeps its proportion to the pixel boxes above.
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

} // namespace

CVoiceCompareView::CVoiceCompareView(QWidget* parent) : CModelessDlg(0, parent) {
    setWindowTitle(QString::fromUtf8("원어민과 비교"));
    setFixedSize(kWidth, kHeight);
    // Tells Qt not to clear the background first; paintEvent must therefore cover the whole
    // widget, which its first fillRect does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_playTimer.setInterval(20);
    connect(&m_playTimer, &QTimer::timeout, this, &CVoiceCompareView::OnPlayTick);
    const fs::path& work = GetWorkFolder();
    m_modelPath = work / "cmp_model";
    m_takePath = work / "cmp_take";
}

// The worker reads m_cancel through this, so it has to be joined before the members are destroyed.
CVoiceCompareView::~CVoiceCompareView() {
    StopPlayback();
    CancelWorker();
    m_player.Close();
}

// Waits on the calling thread until the worker has seen m_cancel or finished. The flag is cleared
// only after the join; earlier, the old worker could miss it.
void CVoiceCompareView::CancelWorker() {
    m_cancel = true;
    if (m_worker.joinable()) m_worker.join();
    m_cancel = false;
    // A result already queued cannot be called back, but it carries the old number and OnResult
    // drops it.
    ++m_generation; // whatever is still queued from before is stale
}

// The order matters: playback and worker stop first, as both use the files, then the old result
// goes, then the files are written. Without a model, a take or a successful write no worker starts
// and a message stands in place of the score.
void CVoiceCompareView::SetItem(const CModelVoice& model, const unsigned char* take, int takeSize) {
    StopPlayback();
    CancelWorker();
    m_player.Close(); // the files are rewritten below
    m_result.reset();
    m_message.clear();
    m_bBusy = false;
    // Stretch times count from the start of the analysed part, while playback opens the whole
    // file, so this offset is added back when a model stretch is played. A negative begin counts
    // as 0.
    m_nModelOffsetMs = std::max(0, model.beginMs);
    if (model.bytes.empty()) {
        m_message = model.message.isEmpty() ? QString::fromUtf8(kNoModel) : model.message;
    } else if (!take || takeSize <= 0 || !WriteBytes(m_takePath, take, size_t(takeSize)) ||
               !WriteBytes(m_modelPath, model.bytes.data(), model.bytes.size())) {
        m_message = QString::fromUtf8(VoiceStatusText(VoiceStatus::kUnreadable));
    } else {
        m_bBusy = true;
        // The worker gets its own copies of the number, paths and range, so it shares only
        // m_cancel with the view.
        const unsigned generation = m_generation;
        const fs::path modelPath = m_modelPath, takePath = m_takePath;
        const int begin = model.beginMs, end = model.endMs;
        QPointer<CVoiceCompareView> self(this);
        m_worker = std::thread([this, self, generation, modelPath, takePath, begin, end] {
            auto result = std::make_shared<CVoiceCompare>(CompareVoiceFilesThroughModule(modelPath, takePath, &m_cancel, begin, end));
            if (m_cancel.load()) return;
            // Back on the view's thread; dropped there when the view has moved on (and by
            // Qt when the view is gone).
            QMetaObject::invokeMethod(
                self.data(), [self, generation, result] {
                    if (self) self->OnResult(generation, result);
                },
                Qt::QueuedConnection);
        });
    }
    update();
    // With no worker running, the outcome is already final and is announced here; otherwise
    // OnResult announces it.
    if (!m_bBusy) emit resultShown();
}

void CVoiceCompareView::OnResult(unsigned generation, std::shared_ptr<CVoiceCompare> result) {
    if (generation != m_generation) return;
    // The worker posts the result as its last act, so this join is short. It leaves m_worker free
    // to take the next thread: assigning to a joinable std::thread would end the program.
    if (m_worker.joinable()) m_worker.join();
    m_bBusy = false;
    if (result->status == VoiceStatus::kOk) {
        m_result = std::move(result);
    } else {
        m_message = QString::fromUtf8(VoiceStatusText(result->status));
        // A failed comparison is kept beside its message so that paintEvent can still draw
        // whatever frames it holds; the message keeps the score and stretches hidden.
        if (result->status != VoiceStatus::kCancelled) m_result = std::move(result);
    }
    // Painted at once rather than scheduled, so the result is on screen before listeners of
    // resultShown run.
    repaint();
    emit resultShown();
}

// The busy note comes before a message, and a message before the score; the text is empty while no
// item has been set.
QString CVoiceCompareView::ScoreText() const {
    if (m_bBusy) return QString::fromUtf8(kBusy);
    if (!m_message.isEmpty()) return m_message;
    if (m_result && m_result->status == VoiceStatus::kOk) return QString::number(m_result->score);
    return QString();
}

// Two waveform rows of 96 pixels and a pitch row of 124, 8 pixels apart: 100 + 96 + 8 = 204 and
// 204 + 96 + 8 = 308.
QRect CVoiceCompareView::WaveArea(int row) const {
    switch (row) {
    case 0: return QRect(16, 100, 728, 96);
    case 1: return QRect(16, 204, 728, 96);
    default: return QRect(16, 308, 728, 124);
    }
}

// Maps model time onto the 728 pixel width: 500 ms of a 2000 ms model gives 16 + 0.25 * 728 = 198.
// Times outside the model stick to the edges, and a total of 1.0 avoids dividing by zero when
// there is no duration.
int CVoiceCompareView::XForModelMs(double ms) const {
    const QRect area = WaveArea(0);
    const double total = m_result && m_result->model.durationMs > 0 ? m_result->model.durationMs : 1.0;
    return area.left() + int(std::lround(std::clamp(ms / total, 0.0, 1.0) * area.width()));
}

// Covers all three rows, as they share the model's time axis once scored. An invalid index or a
// result without a score gives an empty rectangle, which contains no point, so mousePressEvent
// needs no check of its own.
QRect CVoiceCompareView::StretchRect(int i) const {
    if (!m_result || m_result->status != VoiceStatus::kOk || i < 0 || i >= int(m_result->stretches.size()))
        return QRect();
    const CVoiceStretch& s = m_result->stretches[size_t(i)];
    // At least 3 pixels across, so that a very short stretch can still be seen and clicked.
    const int x0 = XForModelMs(s.modelBeginMs), x1 = std::max(x0 + 3, XForModelMs(s.modelEndMs));
    const QRect top = WaveArea(0), bottom = WaveArea(2);
    return QRect(QPoint(x0, top.top()), QPoint(x1, bottom.bottom()));
}

void CVoiceCompareView::paintEvent(QPaintEvent*) {
    QPainter dc(this);
    dc.setRenderHint(QPainter::Antialiasing, true);
    dc.fillRect(rect(), kBack);

    // The score box: the score, or the message, or the note that analysis runs.
    dc.fillRect(kScoreBox, kPanel);
    dc.setPen(kText);
    // Everything that depends on the alignment is drawn under this condition: the number, pitch
    // difference, stretches, warped take, contours and hint.
    const bool scored = !m_bBusy && m_message.isEmpty() && m_result && m_result->status == VoiceStatus::kOk;
    if (scored) {
        dc.setFont(ViewFont(44, true));
        // The number ends 120 pixels into the 170 pixel box and "/ 100" starts at 124, so they do
        // not collide whatever the number of digits.
        dc.drawText(kScoreBox.adjusted(0, 0, -50, 0), Qt::AlignRight | Qt::AlignVCenter, ScoreText());
        dc.setFont(ViewFont(16, false));
        dc.setPen(kSoftText);
        dc.drawText(kScoreBox.adjusted(124, 0, 0, -14), Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("/ 100"));
    } else {
        dc.setFont(ViewFont(15, true));
        dc.drawText(kScoreBox.adjusted(8, 4, -8, -4), Qt::AlignCenter | Qt::TextWordWrap, ScoreText());
    }
    dc.setPen(kText);
    dc.setFont(ViewFont(14, false));
    dc.drawText(kMeaningBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, QString::fromUtf8(kMeaning));
    // Legend.
    dc.setFont(ViewFont(13, false));
    // Moves on by 120 for each entry, from 200 to 440; the pitch difference uses the room left
    // from there.
    int lx = kLegendBox.left();
    for (int k = 0; k < 2; ++k) {
        dc.fillRect(QRect(lx, kLegendBox.center().y() - 5, 18, 10), k ? kTake : kModel);
        const QString name = QString::fromUtf8(k ? "나의 녹음" : "원어민");
        dc.setPen(kSoftText);
        dc.drawText(QRect(lx + 24, kLegendBox.top(), 120, kLegendBox.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
        lx += 120;
    }
    // A negative distance is not shown.
    if (scored && m_result->pitchShapeDistance >= 0) {
        dc.drawText(QRect(lx, kLegendBox.top(), kLegendBox.right() - lx, kLegendBox.height()),
                    Qt::AlignRight | Qt::AlignVCenter,
                    QString::fromUtf8("억양 차이 %1 반음").arg(m_result->pitchShapeDistance, 0, 'f', 1));
    }

    for (int row = 0; row < 3; ++row) dc.fillRect(WaveArea(row), kPanel);
    const CVoiceCompare* r = m_result.get();
    // The stretches, shaded behind what is drawn.
    if (scored) {
        for (int i = 0; i < int(r->stretches.size()); ++i) {
            QRect s = StretchRect(i);
            dc.fillRect(s, kStretchFill);
            dc.setPen(QPen(kStretchEdge, 1));
            // Half a pixel inwards puts the 1 pixel pen on whole pixels, which keeps the edge
            // sharp under antialiasing.
            dc.drawRect(QRectF(s).adjusted(0.5, 0.5, -0.5, -0.5));
        }
    }
    // Waveforms: the frame peaks as bars around the middle line.
    auto drawWave = [&](const QRect& area, const std::vector<float>& peaks, size_t from, size_t count,
                        const QColor& colour) {
        if (count == 0) return;
        // In a 96 pixel row half is 42. A peak of 0.25 has the root 0.5 and draws 21 pixels up and
        // 21 down.
        const double mid = area.center().y() + 0.5, half = area.height() / 2.0 - 6;
        dc.setPen(Qt::NoPen);
        dc.setBrush(colour);
        // With more frames than pixels w falls below 1; the bars are then drawn 1 pixel wide and
        // overlap instead of fading.
        const double w = double(area.width()) / double(count);
        for (size_t i = 0; i < count && from + i < peaks.size(); ++i) {
            float p = peaks[from + i];
            if (p <= 0) continue;
            double h = std::max(1.0, double(std::sqrt(p)) * half); // square root: quiet parts stay visible
            dc.drawRect(QRectF(area.left() + double(i) * w, mid - h, std::max(w, 1.0), 2 * h));
        }
    };
    auto label = [&](const QRect& area, const char* text) {
        dc.setFont(ViewFont(12, true));
        dc.setPen(kText);
        dc.drawText(area.adjusted(8, 4, 0, 0), Qt::AlignLeft | Qt::AlignTop, QString::fromUtf8(text));
    };
    if (r && r->model.frames) {
        drawWave(WaveArea(0), r->model.peak, 0, r->model.frames, kModel);
        if (scored) {
            // The take on the model's time axis: the loudest aligned take frame per model frame.
            std::vector<float> warped(r->model.frames, 0.0f);
            // Each pair joins model frame i to take frame j. Several take frames may fall on one
            // model frame, hence the maximum; a model frame with no partner stays 0 and leaves a
            // gap.
            for (auto [i, j] : r->path)
                if (size_t(i) < warped.size() && size_t(j) < r->take.peak.size())
                    warped[size_t(i)] = std::max(warped[size_t(i)], r->take.peak[size_t(j)]);
            drawWave(WaveArea(1), warped, 0, warped.size(), kTake);
        } else if (r->take.frames) {
            // Without an alignment the take is spread over its own length, so its times do not
            // line up with the row above.
            drawWave(WaveArea(1), r->take.peak, 0, r->take.frames, kTake);
        }
    }
    label(WaveArea(0), "원어민");
    label(WaveArea(1), "나의 녹음");
    label(WaveArea(2), "억양 (각자의 중간 음높이 기준, 반음)");

    // Pitch contours: -8..+8 semitones around each speaker's median.
    const QRect pa = WaveArea(2).adjusted(0, 22, 0, -6);
    dc.setPen(QPen(kGrid, 1, Qt::DashLine));
    dc.drawLine(QPointF(pa.left(), pa.center().y() + 0.5), QPointF(pa.right(), pa.center().y() + 0.5));
    if (scored) {
        auto drawContour = [&](const std::vector<float>& st, const QColor& colour) {
            const double w = double(pa.width()) / double(std::max<size_t>(1, st.size()));
            QPainterPath path;
            // last is inclusive. Each run starts with moveTo, so no line is drawn across the gap
            // between two runs.
            for (const auto& [first, last] : ContourRuns(st))
                for (size_t i = first; i <= last; ++i) {
                    // Half the height less 2 is 46 pixels for 8 semitones, so +4 lies 23 pixels
                    // above the middle; values beyond the range are drawn at its edge.
                    double y = pa.center().y() - std::clamp(double(st[i]), -8.0, 8.0) / 8.0 * (pa.height() / 2.0 - 2);
                    QPointF pt(pa.left() + (double(i) + 0.5) * w, y);
                    if (i == first) path.moveTo(pt);
                    else path.lineTo(pt);
                }
            dc.setBrush(Qt::NoBrush);
            dc.setPen(QPen(colour, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            dc.drawPath(path);
        };
        drawContour(r->modelSemitones, kModel);
        drawContour(r->takeSemitonesOnModel, kTake);
    }
    dc.setFont(ViewFont(13, false));
    dc.setPen(kSoftText);
    if (scored && !r->stretches.empty())
        dc.drawText(kHintBox, Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(kHint));
}

// Where stretches overlap, the first in the list is played. A press outside them goes on to the
// base class.
void CVoiceCompareView::mousePressEvent(QMouseEvent* event) {
    if (m_result)
        for (int i = 0; i < int(m_result->stretches.size()); ++i)
            if (StretchRect(i).contains(event->position().toPoint())) {
                PlayStretch(i);
                event->accept();
                return;
            }
    CModelessDlg::mousePressEvent(event);
}

void CVoiceCompareView::hideEvent(QHideEvent* event) {
    StopPlayback();
    CModelessDlg::hideEvent(event);
}

// Starts the model's part and returns; OnPlayTick does the rest. If the file does not open, the
// phase is still 0 and the timer is stopped, so nothing is left half started.
bool CVoiceCompareView::PlayStretch(int i) {
    if (!m_result || m_result->status != VoiceStatus::kOk || i < 0 || i >= int(m_result->stretches.size()))
        return false;
    StopPlayback();
    if (m_onPlay) m_onPlay();
    const CVoiceStretch& s = m_result->stretches[size_t(i)];
    if (!m_player.OpenFile(m_modelPath, 1)) return false;
    // With an offset of 3000 and a stretch beginning at 400, playback starts at 3400 in the model
    // file.
    m_player.SeekTo(m_nModelOffsetMs + s.modelBeginMs);
    m_player.Play(0);
    m_nPhase = 1;
    m_nPlayStretch = i;
    m_nPlayEndMs = m_nModelOffsetMs + s.modelEndMs;
    m_playTimer.start();
    return true;
}

// Polls the position, as a stretch usually ends before its file does. Phase 1 plays the model,
// phase 2 the take, and 0 means idle.
void CVoiceCompareView::OnPlayTick() {
    if (m_nPhase == 0) {
        m_playTimer.stop();
        return;
    }
    const unsigned pos = m_player.GetPosition();
    // The file's length is a second way out, for a stretch end that lies at or past the end of the
    // file.
    if (int(pos) < m_nPlayEndMs && pos < m_player.m_nLength) return;
    m_player.Stop();
    if (m_nPhase == 1 && m_result && m_nPlayStretch >= 0 && m_nPlayStretch < int(m_result->stretches.size())) {
        const CVoiceStretch& s = m_result->stretches[size_t(m_nPlayStretch)];
        if (m_player.OpenFile(m_takePath, 1)) {
            // No offset here: the take was analysed from the start of its file.
            m_player.SeekTo(s.takeBeginMs);
            m_player.Play(0);
            m_nPhase = 2;
            m_nPlayEndMs = s.takeEndMs;
            return;
        }
    }
    // Reached after the take, or when the take cannot be opened or the result is gone.
    StopPlayback();
}

// Safe to call when idle: the player is only told to stop while a phase is running.
void CVoiceCompareView::StopPlayback() {
    m_playTimer.stop();
    if (m_nPhase != 0) m_player.Stop();
    m_nPhase = 0;
    m_nPlayStretch = -1;
}
