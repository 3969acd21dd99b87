#include "core/app/companyblock.h"

const tInfoEntry &CompanyNameEntry()
{
    static const tInfoEntry e{QStringLiteral("Company Name"), ikText, QString()};
    return e;
}

const tInfoEntry &CompanyAddressEntry()
{
    static const tInfoEntry e{QStringLiteral("Company Address"), ikText, QString()};
    return e;
}

const tInfoEntry &CompanyLogoEntry()
{
    static const tInfoEntry e{QStringLiteral("Company Logo"), ikText, QString()};
    return e;
}

TCompanyBlock ReadCompanyBlock(tInfo &info)
{
    // Read without storing the empty defaults: showing the Settings page writes nothing.
    return {VarToStr(info.ReturnEntry(CompanyNameEntry(), false)), VarToStr(info.ReturnEntry(CompanyAddressEntry(), false)),
            VarToStr(info.ReturnEntry(CompanyLogoEntry(), false))};
}

void WriteCompanyBlock(tInfo &info, const TCompanyBlock &company)
{
    info.SetEntry(CompanyNameEntry(), company.Name);
    info.SetEntry(CompanyAddressEntry(), company.Address);
    info.SetEntry(CompanyLogoEntry(), company.Logo);
}
