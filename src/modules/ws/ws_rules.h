// The rules of the Writing & Speaking assignment that need no window: who may upload a
// result file at which stage, when the unit counts as complete, which pages are locked,
// the check-up text and its scoring, the draft as it is stored, the learner's
// corrections and the feedback dialog's question. Plain functions on CP949 text.
#pragma once
#include "text/arg_parse.h"
#include "layout/word_layout.h"

#include <string>
#include <vector>

class CStudyInfo;
class CWsRevision;
class CZeWsFile;
class CZeWsUFile;

// The WS pages in sheet order.
enum WsPage { kWsCheckupPage = 0, kWsDraftPage = 1, kWsRevisionPage = 2, kWsRecPage = 3 };

// A result file may be uploaded with Network on and, at stage 2 or 4 (the stages the
// reviewer reaches), in a reviewer session; at any other stage when the session is
// editable. The stage is read when the upload is made.
bool WsMayUploadResult(int network, int editable, int reviewer, int stage);

// The unit is reported complete once the recording is stored and the feedback given
// (stage 4 or more), with Network on; the session's editable value is not consulted.
bool WsMayReportComplete(int recording, int stage, int network);

// The check-up counts as done once it is scored, or when the day offers none.
bool WsCheckupDone(int study1, int offersCheckup);

// Whether a move to page `page` of the WS module is allowed by the stage: the 1st Draft
// page needs the check-up done, the Revision page also stage 1, the Recording page also
// stage 3. The check-up page is always open.
bool WsPageReachable(int page, int study1, int stage, int offersCheckup);

// ---- Check-up

// The check-up text, then, when there is a passage, "\r\n" (unless the text already ends
// with a line feed), "<<Reading Passage>>\r\n" and the passage.
std::string BuildCheckupText(const std::string& checkup, const std::string& reading);

// The answer box's text as it is kept: leading and trailing spaces (only spaces) removed.
std::string TrimSpaces(const std::string& s);

// Number of answers equal to their right answer, ignoring letter case (double-byte aware).
// Blanks beyond the shorter list count as wrong.
int ScoreCheckup(const std::vector<std::string>& answers, const std::vector<std::string>& rights);

// Index of the first empty answer, -1 when every blank is answered.
int FirstEmptyAnswer(const std::vector<std::string>& answers);

// ---- First draft

// The draft as it is stored: leading and trailing spaces, tabs, carriage returns and line
// feeds removed, every line break written as CR LF.
std::string DraftForStorage(const std::string& typed);

// ---- Corrections (stage 2)

// Index of the first check the learner has not changed: a counted check whose corrected
// text equals its source text ignoring letter case. -1 when every counted check was
// changed. counted says which checks take part (those that fit the draft).
int FirstUnchangedCheck(const CWsRevision& working, const CWsRevision& sources,
                        const std::vector<bool>& counted);

// ---- Feedback

enum class WsFeedbackAsk { kNothing, kEmptyText, kConfirmText };
// What the feedback dialog's OK asks: nothing for a negative score, else the question
// for an empty or for a written feedback text.
WsFeedbackAsk FeedbackQuestion(const std::string& text, int score);

// ---- The load step and where the module opens.
struct CWsStudyAnswer {
    int m_nStudy1 = 0;
    int m_nStudy2 = 0;
    int m_nStudy3 = 0;
    int m_nRecording = 0;
};
CWsStudyAnswer ReadWsStudyAnswer(const CArgParse& parse);
// Which WS result file the learner's work comes from: Study2 + 1 once a draft stage
// exists (Study2 >= 1), else 1 when the check-up was taken (Study1 >= 0), else 0 (none).
int WsResultFileNo(const CWsStudyAnswer& answer);
// The flags into the holder once everything was fetched.
void ApplyWsStudyAnswer(const CWsStudyAnswer& answer, CZeWsUFile& holder);
// Where WS opens: without a check-up the first page is disabled and page 0 becomes
// page 1; a reviewer always lands on the revision page (2).
int WsStartPage(const CZeWsFile& lesson, bool reviewer, int requested, bool& firstDisabled);

// What the revision page says while it has no text to show: to a learner at stage 0 or 1
// that the teacher is marking the draft, to a reviewer at stage 0 that the learner has not
// handed it in; empty otherwise (CP949).
std::string WsRevisionWaitingNote(int stage, bool reviewer);
// The captions of the teacher's feedback at stage 4: the title above the feedback and the
// score ("점수: <score>") (CP949).
const std::string& WsFeedbackCaption();
std::string WsFeedbackScoreCaption(int score);

// ---- Where the viewers open (screen coordinates).

// A viewer width x height beside served (the window whose text it serves): right of it
// when the screen has room for the width there, else left of it; else on the side with
// more room, narrowed to that room when it is at least minWidth. Its top is served's top,
// kept on the screen. Empty when neither side has minWidth: the viewer then opens where
// the desktop puts it.
CZeRect WsViewerBeside(const CZeRect& screen, const CZeRect& served, int width, int height, int minWidth);
// A small viewer width x height for one marked stretch (served): just below it when the
// screen has room there, else just above it; its left at the stretch's left, kept on the
// screen.
CZeRect WsViewerNear(const CZeRect& screen, const CZeRect& served, int width, int height);

// ---- Requests. server is the StudyServer setting (host[:port]); indexQuery is the
// result holder's BuildIndexQuery().
// Result file resultNo (wns_download.asp) and where result files are uploaded
// (wns_upload.asp).
std::string WnsDownloadUrl(const std::string& server, const CStudyInfo& info, const std::string& indexQuery, int resultNo);
std::string WnsUploadUrl(const std::string& server);
// The check-up score and the teacher's feedback score.
std::string WsCheckupResultUrl(const std::string& server, const CStudyInfo& info, const std::string& indexQuery, int result);
std::string WsFeedbackUrl(const std::string& server, const CStudyInfo& info, const std::string& indexQuery, int result);
// The grammar-check explanation of name, opened in the desktop's browser.
std::string GCheckPopupUrl(const std::string& server, const std::string& name);
// The result file in the working folder ("WS1.zel").
std::string WsResultFileName();
// The uploaded result file's name ("..._WS_TEST_<resultNo>_<id>").
std::string WsTestUploadName(const CStudyInfo& info, int resultNo);
