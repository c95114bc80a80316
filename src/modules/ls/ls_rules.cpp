/*
 * Holds the decisions of the LS pages apart from any window: which topic may open, what a timer
 * tick does, how answers score, which buttons are on and where requests go. A null lesson or topic
 * counts as empty. In the result holder -1 marks a study or test not yet done, while a recording
 * counts only above 0. The holder numbers topics from 0, the server's keys and answerBlocks from
 * 1, so ApplyLsStudyAnswer shifts by one.
 */
#include "modules/ls/ls_rules.h"

#include "modules/study_answer_rules.h"
#include "data/ls_records.h"
#include "layout/word_layout.h"
#include "net/study_api.h"
#include "settings/study_info.h"
#include "text/strutil.h"

#include <algorithm>

int LsOfferedTopics(const CZeLsFile* file) {
    return file ? std::min(file->GetTopicCount(), kLsMaxTopics) : 0;
}

int LsQuestionCount(const CLsTopic* topic) {
    return topic ? std::min(topic->m_exams.GetSize(), kLsMaxQuestions) : 0;
}

int LsSentenceCount(const CLsTopic* topic) {
    return topic ? topic->m_sentences.GetSize() : 0;
}

int SentenceAt(const CLsTopic* topic, int ms) {
    if (!topic) return -1;
    // With ends at 1000 and 2500, position 1000 gives sentence 0, 1001 gives 1 and 2501 gives -1.
    // Start times are not looked at, so a pause between two sentences belongs to the later one.
    // The sentences must be in order of time.
    for (int i = 0; i < topic->m_sentences.GetSize(); ++i) {
        const CLsSentence* s = topic->m_sentences[i];
        if (s && s->m_nEndMs >= ms) return i;
    }
    return -1;
}

bool SentenceEndReached(int pos, int endMs, int lengthMs) {
    return pos >= endMs || (lengthMs > 0 && pos >= lengthMs);
}

LsStudyTick LsStudyTimerStep(const CLsTopic* topic, bool continuous, int pos, int length, int sentence,
                             int repeat, int repeatDone) {
    LsStudyTick t;
    t.repeatDone = repeatDone;
    if (continuous) {
        const int at = SentenceAt(topic, pos);
        // Past the last sentence's end nothing is found, and the highlight stays where it is.
        if (at >= 0) t.select = at;
        if (pos >= length) t.stopKeep = true;
        return t;
    }
    const CLsSentence* s = topic && sentence >= 0 && sentence < topic->m_sentences.GetSize()
                               ? topic->m_sentences[sentence]
                               : nullptr;
    if (!s) {
        t.stopKeep = true; // no sentence start to go back to
        return t;
    }
    if (!SentenceEndReached(pos, s->m_nEndMs, length)) return t;
    ++t.repeatDone;
    // With repeat 2, the first end raises the count to 1 and replays; the second raises it to 2,
    // sets it back to 0 and stops. The endless value is tested first, so its count never ends the
    // replay.
    if (repeat == kLsRepeatEndless || t.repeatDone < repeat) {
        t.replay = true;
    } else {
        t.repeatDone = 0;
        t.stopAtStart = true;
    }
    return t;
}

bool LsStudyTopicButtonAllowed(int k, int current, bool currentSubmitted) {
    if (k == current) return false;
    if (k > current && !currentSubmitted) return false;
    return true;
}

namespace {
// The topic before k has questions and no test score.
bool PreviousTestOpen(int k, const CZeLsFile* file, const CZeLsUFile* ufile) {
    // The callers have already dealt with k <= 0 and a null ufile, so k - 1 is a valid index and
    // ufile can be read. A topic without questions does not hold up the next one.
    const CLsTopic* prev = file ? file->GetTopic(k - 1) : nullptr;
    return prev && prev->m_exams.GetSize() > 0 && ufile->GetTest(k - 1) == -1;
}
} // namespace

bool LsTestTopicAllowed(int k, const CZeLsFile* file, const CZeLsUFile* ufile) {
    if (k <= 0) return true;
    if (!ufile) return false;
    if (ufile->GetStudy(k) == -1) return false;
    return !PreviousTestOpen(k, file, ufile);
}

bool LsRecTopicAllowed(int k, const CZeLsFile* file, const CZeLsUFile* ufile) {
    if (k <= 0) return true;
    if (!ufile) return false;
    if (ufile->GetStudy(k) == -1 || ufile->GetTest(k) == -1) return false;
    return !PreviousTestOpen(k, file, ufile);
}

int LsTestStartTopic(int lastTopic, const CZeLsUFile* ufile) {
    const int start = std::max(lastTopic, 0);
    // Only the topic just before is looked at, and the fallback is topic 0, not that topic: a last
    // topic of 3 with no score for topic 2 gives 0.
    if (start > 0 && (!ufile || ufile->GetTest(start - 1) == -1)) return 0;
    return start;
}

bool LsTopicRecorded(const CZeLsUFile* ufile, int t) {
    return ufile && ufile->GetRecorded(t) > 0;
}

bool LsUnitComplete(const CZeLsFile* file, const CZeLsUFile* ufile) {
    if (!file || !ufile) return false;
    // A score of 0 counts as done; only a negative one leaves the unit open.
    for (int t = 0; t < LsOfferedTopics(file); ++t)
        if (ufile->GetStudy(t) < 0 || ufile->GetTest(t) < 0 || !LsTopicRecorded(ufile, t)) return false;
    return true;
}

std::string LsCleanAnswer(std::string_view typed) {
    std::string kept;
    kept.reserve(typed.size());
    for (char c : typed) {
        // As a signed char, a CP949 byte above 0x7F could be negative and would be dropped as a
        // control byte.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) continue;
        kept.push_back(c);
    }
    const size_t first = kept.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const size_t last = kept.find_last_not_of(' ');
    return kept.substr(first, last - first + 1);
}

// An empty blank does not end the count: one right, one empty and one wrong give complete false
// and right 1.
LsFillOutScore LsScoreFillOut(const CZeBlankMgr& blanks) {
    LsFillOutScore s;
    for (const CZeBlank* b : blanks) {
        if (!b) continue;
        if (b->m_strLearner.empty())
            s.complete = false;
        else if (!b->IsWrong())
            ++s.right;
    }
    return s;
}

LsAnswerResult LsAnswer(CLsTestState& s, int q, int count, int c, int rightChoice) {
    if (q < 0 || q >= count || q >= kLsMaxQuestions) return LsAnswerResult::Ignored;
    if (c == s.m_nSelected) return LsAnswerResult::Ignored;
    // Once answered right, a question is closed. The caller has to set m_nSelected back to -1 for
    // the next question, or its first answer will not score.
    if (s.m_nSelected != -1 && s.m_nSelected == rightChoice) return LsAnswerResult::Ignored;
    const bool right = c == rightChoice;
    // If 3 is right and the learner picks 1 and then 3, m_nWrong becomes 1 and the first choice
    // stays 1; the later 3 returns Right without adding to m_nRight.
    if (s.m_nSelected == -1) {
        if (right)
            ++s.m_nRight;
        else
            ++s.m_nWrong;
        s.m_firstChoices[static_cast<size_t>(q)] = c;
    }
    s.m_nSelected = c;
    if (!right) return LsAnswerResult::Wrong;
    return q == count - 1 ? LsAnswerResult::LastRight : LsAnswerResult::Right;
}

LsRecButtons LsRecButtonStates(const LsRecState& s) {
    LsRecButtons b;
    b.read = !s.completed && !s.recording;
    b.rec = !s.completed && s.valid;
    b.recHigh = b.rec && s.recording;
    // Going back opens only when allRecorded is set, whereas going on needs just a take for the
    // current sentence.
    b.prev = !s.recording && !s.completed && s.allRecorded;
    b.next = !s.recording && !s.completed && (s.allRecorded || s.has);
    b.autoPlay = !s.completed && s.valid;
    b.autoHigh = b.autoPlay && s.autoPlay;
    b.playback = !s.recording && (s.completed || s.allRecorded || s.has);
    b.showText = !s.completed && s.topic;
    b.showTextHigh = s.topic && s.lessonShowsBlanks && s.showText;
    b.complete = s.allRecorded && !s.recording;
    return b;
}

bool ApplyLsStudyAnswer(const CArgParse& parse, int topics, bool noStudy, CZeLsUFile& holder,
                        std::vector<int>& answerBlocks) {
    answerBlocks.clear();
    // The reset comes before the checks, so a false result leaves the holder blank or filled only
    // up to the topic that failed.
    holder.Reset(topics < CZeLsUFile::kMaxTopics ? topics : CZeLsUFile::kMaxTopics);
    int announced = 0;
    if (!parse.GetInt("topic", announced) || announced != topics) return false;
    if (noStudy) return true;
    for (int t = 1; t <= topics; ++t) {
        const std::string n = std::to_string(t);
        int study = 0, test = 0, recording = 0;
        if (!parse.GetInt("study" + n, study) || !parse.GetInt("test" + n, test) ||
            !parse.GetInt("recording" + n, recording))
            return false;
        holder.SetStudy(t - 1, study);
        holder.SetTest(t - 1, test);
        holder.SetRecorded(t - 1, recording);
        // Study values 0, -1 and 70 give the blocks 1 and 3.
        if (study >= 0 && t <= CZeLsUFile::kMaxTopics) answerBlocks.push_back(t);
    }
    return true;
}

namespace {
bool IsWhite(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
} // namespace

std::string LsJoinSentences(const std::vector<std::string>& sentences) {
    std::string text;
    for (const std::string& s : sentences) {
        if (s.empty()) continue;
        // "Hi." and "Bob." become "Hi. Bob."; if the first ends in a line break, no space is
        // added.
        if (!text.empty() && !IsWhite(text.back()) && !IsWhite(s.front())) text += ' ';
        text += s;
    }
    return text;
}

CZeRect LsPassageWindowPlace(const CZeRect& screen, const CZeRect& mainWindow, const CZeRect& lowerRows,
                             int width, int height) {
    if (mainWindow.right + width <= screen.right) {
        // Limiting the height to the screen's keeps the lower bound of the clamp from exceeding
        // the upper one, which std::clamp requires.
        const int h = std::min(height, screen.Height());
        const int top = std::clamp(mainWindow.top, screen.top, screen.bottom - h);
        return {mainWindow.right, top, mainWindow.right + width, top + h};
    }
    const int right = std::min(lowerRows.right, screen.right);
    // When the width does not fit, the window gets narrower instead of passing the screen's left
    // edge.
    const int left = std::max(screen.left, right - width);
    const int top = lowerRows.top;
    // The bottom never lies above the top, so the height can shrink to 0 but not below.
    const int bottom = std::max(top, std::min(top + height, screen.bottom));
    return {left, top, right, bottom};
}

std::string LsSaveMp3Name(std::string_view audioPath, std::string_view date, int topicNumber) {
    const size_t slash = audioPath.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? audioPath : audioPath.substr(slash + 1);
    // A path that ends in a slash leaves an empty name and takes the made-up one below.
    if (!name.empty()) return std::string(name);
    return std::string(date) + "_LS_Topic" + std::to_string(topicNumber) + ".mp3";
}

std::string LnsDownloadUrl(const std::string& server, const CStudyInfo& info, const std::string& indexQuery, int topic) {
    // The id is encoded because it may hold characters that have a meaning in a query.
    return StudyServerBase(server) + "/lns_download.asp?" + BuildStudyQuery(info, 0, false) + "&" + indexQuery +
           "&lect=LS&id=" + UrlEncode(info.m_strId) + "&topic=" + std::to_string(topic);
}

std::string LnsUploadUrl(const std::string& server) { return StudyServerBase(server) + "/lns_upload.asp"; }

std::string LsFilloutResultUrl(const std::string& server, const CStudyInfo& info, const std::string& indexQuery, int topic,
                               int result) {
    return StudyUploadUrl(server, info, MODULE_LS, indexQuery) + "&test=" + std::to_string(topic) +
           "&result=" + std::to_string(result) + "&upload=fillout";
}

std::string LsTestResultUrl(const std::string& server, const CStudyInfo& info, const std::string& indexQuery, int topic,
                            int result) {
    // Differs from the fill-out request only in the upload value, which tells the two results
    // apart.
    return StudyUploadUrl(server, info, MODULE_LS, indexQuery) + "&test=" + std::to_string(topic) +
           "&result=" + std::to_string(result) + "&upload=test";
}

std::string LsAnswerUploadName(const CStudyInfo& info, int topic) {
    return UploadFileName(info, "LS_ANS_" + std::to_string(topic));
}
