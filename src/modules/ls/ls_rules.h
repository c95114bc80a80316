// The Listening & Speaking rules that need no window: which sentence a playback position
// is in, when a sentence has ended and what the study page's timer does then, which topic
// a page may open, the fill-out score, the test's first-answer scoring, the recording
// page's button states and when the unit is complete.
#pragma once
#include "text/arg_parse.h"
#include "layout/word_layout.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

class CLsTopic;
class CStudyInfo;
class CZeLsFile;
class CZeLsUFile;
class CZeBlankMgr;

// Topics the pages offer and the result holder keeps.
constexpr int kLsMaxTopics = 5;
// Questions a test asks and stores.
constexpr int kLsMaxQuestions = 30;
// The repetition value that means endless.
constexpr int kLsRepeatEndless = 5;

// The topics the pages offer: min(lesson topics, 5).
int LsOfferedTopics(const CZeLsFile* file);
// The questions a topic's test asks: min(its questions, 30); 0 without a topic.
int LsQuestionCount(const CLsTopic* topic);
// The sentence count of a topic (0 without one).
int LsSentenceCount(const CLsTopic* topic);

// The first sentence whose end time is at or after ms; -1 when none.
int SentenceAt(const CLsTopic* topic, int ms);
// A sentence ending at endMs has been played to its end at position pos: the position is
// at or past the end, or at or past the audio's length (a sentence timed past the audio
// still ends).
bool SentenceEndReached(int pos, int endMs, int lengthMs);

// What the study page's timer does while the passage plays.
struct LsStudyTick {
    int select = -1;          // continuous mode: the sentence to highlight (-1: keep)
    bool stopKeep = false;    // stop where the position is
    bool replay = false;      // sentence mode: play the sentence again from its start
    bool stopAtStart = false; // sentence mode: stop, back at the sentence start
    int repeatDone = 0;       // the plays done of the sentence afterwards
};
// pos and length of the audio; sentence the current one (-1 none); repeat 1..5 (5
// endless) and the plays done so far.
LsStudyTick LsStudyTimerStep(const CLsTopic* topic, bool continuous, int pos, int length, int sentence,
                             int repeat, int repeatDone);

// Study page topic button k with topic current open (submitted or not): false when k is
// the current topic, or a later one while the current is not submitted.
bool LsStudyTopicButtonAllowed(int k, int current, bool currentSubmitted);
// Test page: topic k (above 0) needs its fill-out submitted and the previous topic's test
// done when that topic has questions.
bool LsTestTopicAllowed(int k, const CZeLsFile* file, const CZeLsUFile* ufile);
// Recording page: topic k (above 0) needs its fill-out and test done and the previous
// topic's test done when that topic has questions.
bool LsRecTopicAllowed(int k, const CZeLsFile* file, const CZeLsUFile* ufile);
// The test page's topic on activation: the last topic (0 for -1), or topic 0 when the
// topic before it has no test score.
int LsTestStartTopic(int lastTopic, const CZeLsUFile* ufile);

// Topic t's recording is done. The server sends a negative value for a topic not yet
// recorded, so only a positive flag counts.
bool LsTopicRecorded(const CZeLsUFile* ufile, int t);
// Every offered topic is filled out, tested and recorded.
bool LsUnitComplete(const CZeLsFile* file, const CZeLsUFile* ufile);

// A typed blank answer as it is kept: control bytes removed (a 0x08 would split the
// answer block), spaces trimmed at both ends.
std::string LsCleanAnswer(std::string_view typed);

// A fill-out's score: complete when no blank is empty; right = blanks whose learner
// text equals the right text ignoring case.
struct LsFillOutScore {
    bool complete = true;
    int right = 0;
};
LsFillOutScore LsScoreFillOut(const CZeBlankMgr& blanks);

// The test of one topic: only the first answer to a question scores.
struct CLsTestState {
    int m_nSelected = -1; // the last answer to the current question (1..4), -1 none
    int m_nRight = 0;     // first answers right
    int m_nWrong = 0;     // first answers wrong
    std::array<int, kLsMaxQuestions> m_firstChoices; // per question, -1 none
    CLsTestState() { m_firstChoices.fill(-1); }
};
enum class LsAnswerResult {
    Ignored,   // the same answer again, no question, or already answered right
    Wrong,     // a wrong answer
    Right,     // a right answer before the last question
    LastRight, // the last question answered right: the test finishes
};
// Answer c (1..4) to question q (of count) whose right choice is rightChoice.
LsAnswerResult LsAnswer(CLsTestState& s, int q, int count, int c, int rightChoice);

// The recording page's buttons from its state.
struct LsRecState {
    bool topic = false;       // a topic is current
    bool completed = false;   // the topic's recording is stored
    bool recording = false;   // the microphone records
    bool allRecorded = false; // the last sentence has a take
    bool valid = false;       // the current sentence has a take buffer
    bool has = false;         // that buffer holds a take
    bool autoPlay = false;
    bool showText = false;
    bool lessonShowsBlanks = false;
};
struct LsRecButtons {
    bool read = false;
    bool rec = false, recHigh = false;
    bool prev = false;
    bool next = false;
    bool autoPlay = false, autoHigh = false;
    bool playback = false; // Play, Pause and Stop
    bool showText = false, showTextHigh = false;
    bool complete = false;
};
LsRecButtons LsRecButtonStates(const LsRecState& s);

// ---- The load step
// The LS results: the holder is reset for topics topics (at most 5); the answer's
// "topic" must equal topics; without noStudy every topic t (1-based) must carry study<t>,
// test<t> and recording<t>, which go into the holder, and answerBlocks gets every topic
// (up to 5) whose study is 0 or more: its answer block is fetched next. False when the
// count or a key is missing.
bool ApplyLsStudyAnswer(const CArgParse& parse, int topics, bool noStudy, CZeLsUFile& holder,
                        std::vector<int>& answerBlocks);

// ---- The passage window.

// The passage as one text: the sentences in order, one space put between two where
// neither the end of the first nor the start of the next is white space already.
std::string LsJoinSentences(const std::vector<std::string>& sentences);

// Where the passage window (width x height, screen coordinates) opens: right of the main
// window when the screen has room for its width there (its top at the main window's top,
// kept on the screen); else over the lower choice rows (lowerRows, which lie below the
// question and the mark), right-aligned with them so the choice numbers stay free, and no
// lower than the screen's bottom. Never over the question or the mark.
CZeRect LsPassageWindowPlace(const CZeRect& screen, const CZeRect& mainWindow, const CZeRect& lowerRows,
                             int width, int height);

// The file name Save MP3 offers: the last part of the topic's audio path (after the last
// "/" or "\\") when there is one, else "<date>_LS_Topic<topic number>.mp3".
std::string LsSaveMp3Name(std::string_view audioPath, std::string_view date, int topicNumber);

// ---- Requests. server is the StudyServer setting (host[:port]); indexQuery is the
// result holder's BuildIndexQuery().
// A topic's answer block (lns_download.asp) and where it is uploaded (lns_upload.asp).
std::string LnsDownloadUrl(const std::string& server, const CStudyInfo& info, const std::string& indexQuery, int topic);
std::string LnsUploadUrl(const std::string& server);
// The fill-in result of a topic (after its answers were uploaded) and its test score.
std::string LsFilloutResultUrl(const std::string& server, const CStudyInfo& info, const std::string& indexQuery, int topic,
                               int result);
std::string LsTestResultUrl(const std::string& server, const CStudyInfo& info, const std::string& indexQuery, int topic,
                            int result);
// The uploaded answer block's file name ("..._LS_ANS_<topic>_<id>").
std::string LsAnswerUploadName(const CStudyInfo& info, int topic);
