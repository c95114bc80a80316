/*
 * Answers common questions about settings and session through CZeServices; the string getters
 * return references into the config, not copies.
 */
#include "ui/services.h"

#include "net/study_api.h"
#include "settings/config.h"
#include "settings/study_info.h"

const std::string& StudyServer(CZeServices& services) {
    return services.Config().m_strStudyServer;
}

const std::string& WebHost(CZeServices& services) {
    return services.Config().m_strWebHost;
}

bool NetworkOn(CZeServices& services) {
    return services.Config().m_bNetwork != 0;
}

bool MayReport(CZeServices& services) {
    return MayReport(NetworkOn(services), services.StudyInfo());
}

// The overload called here takes module before the id flag, the reverse of this one.
std::string BuildStudyQuery(CZeServices& services, int withId, int module) {
    return BuildStudyQuery(services.StudyInfo(), module, withId != 0);
}
