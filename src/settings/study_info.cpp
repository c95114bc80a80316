/*
 * Builds the session record for a start. PrepareSession takes its text from the single argument or
 * from the built-in sample, parses it as name=value pairs split at semicolons and fills the
 * record; the pairs may then override configuration flags unless they came from a link. The final
 * check comes last, so info and config may already be changed when it returns false.
 */
#include "settings/study_info.h"

#include "settings/config.h"
#include "settings/session_link.h"
#include "text/arg_parse.h"
#include "text/cp949.h"
#include "text/message_box.h"
#include "text/strutil.h"

namespace {
// The order must follow ModuleIndex, as entry i stands for module i + 1: "SS" at position 2 gives
// 3.
const char* const kCodes[] = {"VS", "LS", "SS", "WS", "RC", "LC"};
}

const char* const kSampleLearnerId = "zeltest01";

int ModuleIndexFromCode(const std::string& code) {
    for (int i = 0; i < 6; ++i)
        if (EqualsNoCase(code, kCodes[i])) return i + 1;
    return 0;
}

int ModuleCodeFromIndex(int index, std::string& code) {
    if (index < 1 || index > 6) {
        code.clear();
        return 0;
    }
    code = kCodes[index - 1];
    return 1;
}

int* CStudyInfo::ModuleFlag(int index) {
    switch (index) {
    case MODULE_VS: return &m_bVS;
    case MODULE_LS: return &m_bLS;
    case MODULE_SS: return &m_bSS;
    case MODULE_WS: return &m_bWS;
    case MODULE_RC: return &m_bRC;
    case MODULE_LC: return &m_bLC;
    default: return nullptr;
    }
}

int CStudyInfo::IsModuleAvailable(int index) const {
    // The cast lets this const query share ModuleFlag's switch; the flag is only read here.
    int* f = const_cast<CStudyInfo*>(this)->ModuleFlag(index);
    return f ? *f : 0;
}

std::string SampleSessionText() {
    return std::string("semester=ESL5;volumn=Vol04;date=20080619;id=") + kSampleLearnerId + ";editable=1;lect=VS";
}

bool PrepareSession(const std::vector<std::string>& args, CStudyInfo& info, CConfig& config) {
    const std::string failure = Utf8ToCp949("잘못된 실행입니다.");
    std::string session;
    bool fromLink = false;
    // Two or more arguments are handled like none: they lead to the sample text or to the failure
    // message.
    if (args.size() == 1) {
        CSessionArgument arg = ReadSessionArgument(args[0]);
        if (arg.m_kind == SessionArgKind::Invalid) {
            MessageBox(failure, MB_OK);
            return false;
        }
        fromLink = arg.m_kind == SessionArgKind::Link;
        session = std::move(arg.m_strText);
    } else if (config.m_bKestoHome || !config.m_bNetwork) {
        session = SampleSessionText();
    } else {
        MessageBox(failure, MB_OK);
        return false;
    }
    // Comes before the overrides, so a ShowArgs pair in the session text has no effect on this
    // box.
    if (config.m_bShowArgs) MessageBox(session, MB_OK);

    CArgParse parse;
    parse.Parse(session, ';');
    // A missing name reads as empty text, so the final check treats it like an empty value.
    auto text = [&parse](const char* name) {
        const std::string* v = parse.GetValue(name);
        return v ? *v : std::string();
    };
    info.m_strSemester = text("semester");
    info.m_strVolume = text("volume");
    // The sample text spells this key "volumn"; "volume" wins when both have a value.
    if (info.m_strVolume.empty()) info.m_strVolume = text("volumn");
    info.m_strDate = text("date");
    info.m_strId = text("id");
    int editable = parse.GetInt("editable");
    std::string lect = text("lect");

    struct {
        const char* name;
        int* flag;
    } overrides[] = {{"Network", &config.m_bNetwork},
                     {"AutoDelete", &config.m_bAutoDelete},
                     {"ShowArgs", &config.m_bShowArgs},
                     {"NoStudy", &config.m_bNoStudy}};
    // A web page's link never changes the learner's settings: only a session text typed
    // or passed by the learner's own desktop may.
    if (!fromLink)
        for (auto& o : overrides)
            if (const std::string* v = parse.GetValue(o.name)) *o.flag = EqualsNoCase(*v, "YES") ? 1 : 0;

    // KestoHome is tested first, so 400 makes no reviewer there. Otherwise 400 is stored as
    // editable 0 with the reviewer flag 1, and another number, such as 1, is kept as it is.
    if (config.m_bKestoHome) {
        info.m_nEditable = 0;
        info.m_bReviewer = 0;
    } else if (editable == 400) {
        info.m_nEditable = 0;
        info.m_bReviewer = 1;
    } else {
        info.m_nEditable = editable;
        info.m_bReviewer = 0;
    }
    // An unknown or missing code gives 0, which the check below refuses.
    info.m_nLect = ModuleIndexFromCode(lect);

    if (info.m_strSemester.empty() || info.m_strVolume.empty() || info.m_strDate.empty() || info.m_strId.empty() ||
        info.m_nLect == 0) {
        MessageBox(failure, MB_OK);
        return false;
    }
    return true;
}
