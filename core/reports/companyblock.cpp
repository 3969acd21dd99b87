/*
 * Keeps the company's name, address and logo as three text entries of a tInfo store, each keyed by
 * a fixed entry made once as a function-local static. ReadCompanyBlock turns each stored value
 * into a string with VarToStr, and WriteCompanyBlock sets all three.
 */
#include "core/reports/companyblock.h"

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
    return {VarToStr(info.ReturnEntry(CompanyNameEntry())), VarToStr(info.ReturnEntry(CompanyAddressEntry())),
            VarToStr(info.ReturnEntry(CompanyLogoEntry()))};
}

void WriteCompanyBlock(tInfo &info, const TCompanyBlock &company)
{
    info.SetEntry(CompanyNameEntry(), company.Name);
    info.SetEntry(CompanyAddressEntry(), company.Address);
    info.SetEntry(CompanyLogoEntry(), company.Logo);
}
