// The study-site pages the server renders (UTF-8 HTML).
#pragma once
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "course.h"
#include "stores.h"

// The RC reading page: the passage and its questions as a form that posts the choices to
// the result page. learnerHex carries the learner's id (hex of its CP949 bytes).
std::string RcPage(const CourseDay& day, const nlohmann::json& rc, const std::string& learnerHex,
                   const std::string& idUtf8, const std::optional<RcResult>& previous);

// The RC result page after the server scored the choices (one per question, 0 = none).
std::string RcResultPage(const CourseDay& day, const nlohmann::json& rc, const RcResult& result,
                         bool stored);

// The number of questions of an RC page and the right choice (1..4) of question i.
int RcQuestionCount(const nlohmann::json& rc);
int RcRightChoice(const nlohmann::json& rc, int i);

// The SS lecture page of the day.
std::string LecturePage(const CourseDay& day, const nlohmann::json& lecture);

// The dictionary: the search box and what the course's words say about queryUtf8.
std::string DictionaryPage(const std::string& queryUtf8, const std::vector<DictEntry>& words);

// The explanation of a grammar-check code (entry is the code's object, or nothing).
std::string GCheckPage(const std::string& codeUtf8, const std::optional<nlohmann::json>& entry);

// A short page that says what went wrong.
std::string MessagePage(const std::string& titleUtf8, const std::string& messageUtf8);

// Text with "<B>" and "</B>" marks as HTML with the marked stretch highlighted.
std::string MarkedHtml(const std::string& textUtf8);
