#pragma once
// The company whose reports these are: name, address and logo, kept in the settings beside the
// program's own; printed at the head of the inspection layout, the fleet summary PDF and the
// evidence sheet.
#include "core/app/info.h"

#include <QString>

struct TCompanyBlock {
    QString Name;
    QString Address; // line ends kept as typed
    QString Logo;    // a picture file (PNG; SVG where the system reads it); empty: none
};

// The settings entries: "Company Name", "Company Address", "Company Logo" (text, empty at first).
const tInfoEntry &CompanyNameEntry();
const tInfoEntry &CompanyAddressEntry();
const tInfoEntry &CompanyLogoEntry();

TCompanyBlock ReadCompanyBlock(tInfo &info);
void WriteCompanyBlock(tInfo &info, const TCompanyBlock &company);
