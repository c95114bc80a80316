/*
 * Builds the study site's pages as HTML strings from course JSON, scored results and dictionary
 * entries. Each page function collects a body and hands it with a title to HtmlPage; nothing is
 * kept between calls. JSON fields that are missing or of the wrong type turn into empty text, zero
 * or a skipped item, so an incomplete course still gives a page. Course and learner text in a body
 * passes through HtmlEscape, and MarkedHtml brings back just the highlight marks afterwards. The
 * RC form and its result page use the same question index, which keeps field names, stored answers
 * and right choices in step.
 */
#include "pages.h"

#include <algorithm>

#include "html.h"

using nlohmann::json;

namespace {

// find returns end() for a value that is not an object as well, so j may be of any JSON type; the
// answer is then empty text.
std::string Str(const json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Bytes of multi-byte UTF-8 characters lie outside A to Z, so they pass through unchanged.
std::string LowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string TrimAscii(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    // Text made of blanks alone has no first character to keep. Otherwise " cat " gives b = 1 and
    // e = 3, a length of 3.
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// char may be signed, in which case a byte from 0x80 up is negative; the cast makes the comparison
// work on every platform.
bool HasNonAscii(const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// The pointer leads into rc, so it holds just as long as rc lives unchanged. nullptr stands for a
// missing list or one that is not an array.
const json* Questions(const json& rc) {
    auto it = rc.find("questions");
    return it != rc.end() && it->is_array() ? &*it : nullptr;
}

// Accepts a list of paragraphs or a single string. List items that are not strings are left out,
// and any other type gives no text.
std::string Passage(const json& rc) {
    std::string html;
    auto it = rc.find("passage");
    if (it != rc.end() && it->is_array()) {
        for (const json& p : *it)
            if (p.is_string()) html += "<p>" + HtmlEscape(p.get<std::string>()) + "</p>";
    } else if (it != rc.end() && it->is_string()) {
        html += "<p>" + HtmlEscape(it->get<std::string>()) + "</p>";
    }
    return html;
}

}  // namespace

// Escaping comes first, so that other markup in the text stays visible text; then the escaped
// forms of the two marks become tags. The match is exact, so a lower-case <b> is shown as written.
std::string MarkedHtml(const std::string& text) {
    std::string esc = HtmlEscape(text);
    auto replaceAll = [&](const std::string& from, const std::string& to) {
        // pos moves past the inserted text, so a replacement is not searched again.
        for (size_t pos = 0; (pos = esc.find(from, pos)) != std::string::npos; pos += to.size())
            esc.replace(pos, from.size(), to);
    };
    replaceAll("&lt;B&gt;", "<span class=\"mark\">");
    replaceAll("&lt;/B&gt;", "</span>");
    return esc;
}

// At most 50 questions count. Entries that are not objects are counted too, because the number
// serves as the bound of an index into the list.
int RcQuestionCount(const json& rc) {
    const json* q = Questions(rc);
    return q ? static_cast<int>(std::min<size_t>(q->size(), 50)) : 0;
}

// 0 means that no right choice is known: index out of range, malformed question, or an answer that
// is not an integer. The stored number is not checked against the choices here, so test it before
// using it as an index.
int RcRightChoice(const json& rc, int i) {
    const json* q = Questions(rc);
    if (!q || i < 0 || static_cast<size_t>(i) >= q->size() || !(*q)[i].is_object()) return 0;
    auto it = (*q)[i].find("answer");
    return it != (*q)[i].end() && it->is_number_integer() ? it->get<int>() : 0;
}

std::string RcPage(const CourseDay& day, const json& rc, const std::string& learnerHex,
                   const std::string& idUtf8, const std::optional<RcResult>& previous) {
    std::string b;
    b += "<h1>" + HtmlEscape(Str(rc, "title")) + "</h1>";
    b += "<div class=\"ko\">" + HtmlEscape(Str(rc, "instruction")) + "</div>";
    if (previous)
        b += "<div class=\"box\">" + HtmlEscape(idUtf8) + " 님의 지난 점수: <b>" +
             std::to_string(previous->score) + " / " + std::to_string(previous->total) +
             "</b> (다시 풀면 새 점수가 저장됩니다.)</div>";
    b += "<div class=\"box\">" + Passage(rc) + "</div>";
    b += "<form method=\"post\" action=\"/onlinestudy_v2_proc/Rc_result.asp\">";
    // The hidden fields send the day and the learner back with the choices, so the post itself
    // says whose answers to which page it carries.
    b += "<input type=\"hidden\" name=\"semester\" value=\"" + HtmlEscape(day.semester) + "\">";
    b += "<input type=\"hidden\" name=\"date\" value=\"" + HtmlEscape(day.date) + "\">";
    b += "<input type=\"hidden\" name=\"learner\" value=\"" + HtmlEscape(learnerHex) + "\">";
    int n = RcQuestionCount(rc);
    const json* qs = Questions(rc);
    for (int i = 0; i < n; ++i) {
        const json& q = (*qs)[i];
        // A malformed entry is skipped but keeps its number: if the second of three is bad, the
        // page shows 1 and 3 with fields q1 and q3, still matching answers[0] and answers[2].
        if (!q.is_object()) continue;
        b += "<div class=\"box\"><div class=\"en\">" + std::to_string(i + 1) + ". " +
             HtmlEscape(Str(q, "question")) + "</div>";
        auto ch = q.find("choices");
        if (ch != q.end() && ch->is_array()) {
            int k = 0;
            for (const json& c : *ch) {
                if (++k > 4) break;
                std::string name = "q" + std::to_string(i + 1);
                // answers holds one digit character per question, so '3' - '0' gives choice 3.
                // With no previous result, a short string or '0' the value is 0, which matches no
                // button because k starts at 1.
                int chosen = previous && static_cast<size_t>(i) < previous->answers.size()
                                 ? previous->answers[i] - '0' : 0;
                // A choice that is not a string still gets its button, with an empty label, so the
                // choices after it keep their values.
                b += "<label><input type=\"radio\" name=\"" + name + "\" value=\"" + std::to_string(k) + "\"" +
                     (chosen == k ? " checked" : "") + "> " + HtmlEscape(c.is_string() ? c.get<std::string>() : "") +
                     "</label><br>";
            }
        }
        b += "</div>";
    }
    b += "<button type=\"submit\">채점하기</button></form>";
    return HtmlPage(Str(rc, "title"), b);
}

// The score is printed as r gives it, without counting again; the loop below works out just the
// mark and texts of each question. stored changes nothing but the message beside the score.
std::string RcResultPage(const CourseDay& day, const json& rc, const RcResult& r, bool stored) {
    std::string b;
    b += "<h1>" + HtmlEscape(Str(rc, "title")) + "</h1>";
    b += "<div class=\"box\">점수: <b>" + std::to_string(r.score) + " / " + std::to_string(r.total) + "</b>";
    b += stored ? " (결과가 저장되었습니다.)" : " <span class=\"wrong\">(결과를 저장하지 못했습니다.)</span>";
    b += "</div>";
    const json* qs = Questions(rc);
    int n = RcQuestionCount(rc);
    for (int i = 0; i < n; ++i) {
        const json& q = (*qs)[i];
        if (!q.is_object()) continue;
        int chosen = static_cast<size_t>(i) < r.answers.size() ? r.answers[i] - '0' : 0;
        int right = RcRightChoice(rc, i);
        std::string rightText, chosenText;
        auto ch = q.find("choices");
        if (ch != q.end() && ch->is_array()) {
            // Choices are numbered from 1 and the array from 0, hence the - 1. Both numbers are
            // checked against the real size first, as either may be 0 or too large; the text then
            // stays empty.
            if (right >= 1 && static_cast<size_t>(right) <= ch->size() && (*ch)[right - 1].is_string())
                rightText = (*ch)[right - 1].get<std::string>();
            if (chosen >= 1 && static_cast<size_t>(chosen) <= ch->size() && (*ch)[chosen - 1].is_string())
                chosenText = (*ch)[chosen - 1].get<std::string>();
        }
        b += "<div class=\"box\"><div class=\"en\">" + std::to_string(i + 1) + ". " +
             HtmlEscape(Str(q, "question")) + "</div>";
        // Without the test for 0, an unanswered question that has no known right choice would
        // compare 0 with 0 and be shown as correct.
        if (chosen == right && right != 0)
            b += "<span class=\"right\">O 정답</span> " + HtmlEscape(rightText);
        else
            b += "<span class=\"wrong\">X 오답</span> 고른 답: " +
                 (chosenText.empty() ? std::string("(없음)") : HtmlEscape(chosenText)) + " / 정답: " +
                 HtmlEscape(rightText);
        std::string why = Str(q, "explanation");
        if (!why.empty()) b += "<div class=\"ko\">" + HtmlEscape(why) + "</div>";
        b += "</div>";
    }
    b += "<p class=\"ko\">다시 풀려면 학습 프로그램에서 R &amp; C 버튼을 다시 누르세요.</p>";
    (void)day;
    return HtmlPage(Str(rc, "title"), b);
}

// Intro, sections, examples and outro may each be absent, and their boxes or lists are then left
// out. The English example lines are the one place where highlight marks are honoured.
std::string LecturePage(const CourseDay& day, const json& lecture) {
    std::string b;
    b += "<h1>" + HtmlEscape(Str(lecture, "title")) + "</h1>";
    b += "<div class=\"ko\">" + HtmlEscape(day.semester) + " " + HtmlEscape(day.volume) + " · " +
         HtmlEscape(day.date) + "</div>";
    std::string intro = Str(lecture, "intro");
    if (!intro.empty()) b += "<div class=\"box\">" + HtmlEscape(intro) + "</div>";
    auto secs = lecture.find("sections");
    if (secs != lecture.end() && secs->is_array()) {
        for (const json& s : *secs) {
            if (!s.is_object()) continue;
            b += "<h2>" + HtmlEscape(Str(s, "heading")) + "</h2><div class=\"box\">";
            b += "<p>" + HtmlEscape(Str(s, "body")) + "</p>";
            auto ex = s.find("examples");
            if (ex != s.end() && ex->is_array()) {
                b += "<ul>";
                for (const json& e : *ex) {
                    if (!e.is_object()) continue;
                    b += "<li><span class=\"en\">" + MarkedHtml(Str(e, "en")) + "</span><br><span class=\"ko\">" +
                         HtmlEscape(Str(e, "ko")) + "</span></li>";
                }
                b += "</ul>";
            }
            b += "</div>";
        }
    }
    std::string outro = Str(lecture, "outro");
    if (!outro.empty()) b += "<div class=\"box ko\">" + HtmlEscape(outro) + "</div>";
    return HtmlPage(Str(lecture, "title"), b);
}

std::string DictionaryPage(const std::string& queryUtf8, const std::vector<DictEntry>& words) {
    std::string q = TrimAscii(queryUtf8);
    std::string b;
    b += "<h1>영한/한영 사전</h1>";
    b += "<form method=\"get\" action=\"/small_index.nhn\"><input type=\"hidden\" name=\"ie\" value=\"utf8\">"
         "<input type=\"text\" name=\"query\" value=\"" + HtmlEscape(q) + "\" autofocus> "
         "<button type=\"submit\">검색</button></form>";
    // This return must come before the search: an empty string is found at position 0 of any text,
    // so every word would be listed as related.
    if (q.empty()) {
        b += "<div class=\"box ko\">찾을 단어를 영어나 한국어로 입력하세요.</div>";
        return HtmlPage("사전", b);
    }
    // The pointers lead into words, which does not change during the call, so no entry is copied.
    // Both lists keep the order of the course.
    std::vector<const DictEntry*> exact, related;
    if (HasNonAscii(q)) {
        // Korean to English: entries whose meaning holds the query.
        for (const DictEntry& e : words) {
            if (e.korean == q) exact.push_back(&e);
            else if (e.korean.find(q) != std::string::npos) related.push_back(&e);
        }
    } else {
        // Both sides are lowered for the comparison, while the page shows the entry as stored. The
        // query "Cat" finds "cat" as exact and "Category" as related.
        std::string lq = LowerAscii(q);
        for (const DictEntry& e : words) {
            std::string le = LowerAscii(e.english);
            if (le == lq) exact.push_back(&e);
            else if (le.find(lq) != std::string::npos) related.push_back(&e);
        }
    }
    auto show = [&](const DictEntry& e) {
        b += "<div class=\"box\"><span class=\"en\">" + HtmlEscape(e.english) + "</span> &nbsp; <span>" +
             HtmlEscape(e.korean) + "</span>";
        if (!e.example.empty()) b += "<div class=\"ko\">" + HtmlEscape(e.example) + "</div>";
        b += "</div>";
    };
    if (exact.empty() && related.empty()) {
        b += "<div class=\"box\">'" + HtmlEscape(q) + "'에 대한 검색 결과가 없습니다.</div>";
    } else {
        for (const DictEntry* e : exact) show(*e);
        if (!related.empty()) {
            b += "<h2>관련 단어</h2>";
            for (const DictEntry* e : related) show(*e);
        }
    }
    return HtmlPage("사전 - " + q, b);
}

std::string GCheckPage(const std::string& code, const std::optional<json>& entry) {
    std::string b;
    // An unknown code and an entry that is not an object get the same page, which says that there
    // is no explanation yet.
    if (!entry || !entry->is_object()) {
        b += "<h1>G-Check " + HtmlEscape(code) + "</h1>";
        b += "<div class=\"box\">이 코드에 대한 설명이 아직 없습니다. 선생님께 문의하세요.</div>";
        return HtmlPage("G-Check " + code, b);
    }
    b += "<h1>G-Check " + HtmlEscape(code) + ": " + HtmlEscape(Str(*entry, "label")) + "</h1>";
    b += "<div class=\"box\">" + HtmlEscape(Str(*entry, "text")) + "</div>";
    std::string wrong = Str(*entry, "wrong"), right = Str(*entry, "right");
    // One of the two example sentences is enough to show the box; the other side is then blank.
    if (!wrong.empty() || !right.empty()) {
        b += "<div class=\"box\"><span class=\"wrong\">X</span> " + HtmlEscape(wrong) +
             "<br><span class=\"right\">O</span> " + HtmlEscape(right) + "</div>";
    }
    return HtmlPage("G-Check " + code, b);
}

std::string MessagePage(const std::string& title, const std::string& message) {
    return HtmlPage(title, "<h1>" + HtmlEscape(title) + "</h1><div class=\"box\">" + HtmlEscape(message) + "</div>");
}
