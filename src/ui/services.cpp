#include "ui/services.h"

#include "net/study_api.h"
#include "settings/config.h"

CZeServices::CZeServices() = default;

CZeServices::~CZeServices() = default;

const std::string& CZeServices::StudyServer() {
    return Config().m_strStudyServer;
}

const std::string& CZeServices::WebHost() {
    return Config().m_strWebHost;
}

bool CZeServices::NetworkOn() {
    return Config().m_bNetwork != 0;
}

bool CZeServices::MayReport() {
    return ::MayReport(NetworkOn(), m_studyInfo);
}

std::string CZeServices::BuildStudyQuery(int withId, int module) const {
    return ::BuildStudyQuery(m_studyInfo, module, withId != 0);
}

bool CZeServices::LoadMarks() {
    bool ok = m_bmpCheck.LoadBitmap(194) && m_bmpRight.LoadBitmap(197) && m_bmpWrong.LoadBitmap(196);
    m_nCheckWidth = m_bmpCheck.GetBitmapSize().width();
    m_nCheckHeight = m_bmpCheck.GetBitmapSize().height();
    return ok;
}
