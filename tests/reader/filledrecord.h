#pragma once

#include "application/record.h"

namespace tarvelin {

// A record with every field filled as the wizard fills it, in which --check finds nothing.
inline ApplicationRecord FilledRecord()
{
    ApplicationRecord r;
    r.AppName = u"Tarvelin";
    r.AppVer = u"1.01";
    r.RegType = u"Personal";
    r.RegDate = u"12.12.2026";
    r.License = u"I Agree";
    r.Nick = u"Sniper";
    r.PID = u"43215";
    r.Clan = u"VLM";
    r.vAlias = u"Strelok";
    r.Name = u"Иван Петров";
    r.AgeDate = u"01.02.1990";
    r.AgeYears = u"36";
    r.City = u"Москва";
    r.ForumNick = u"ivan";
    r.Email = u"ivan@mail.example";
    r.GameOnceDate = u"01.01.2008";
    r.GameOnceYears = u"18";
    r.GamerLevel = u"Ветеран";
    r.MAC = u"00-0A-FF-10-20-3C";
    r.HDDSN = u"0000ABCD";
    r.HWID = u"4e9de919e01ba54b63c610214da05425";
    r.OSName = u"Windows XP";
    r.OSVer = u"Service Pack 3";
    r.DetectOSName = u"Microsoft Windows XP";
    r.DetectOSVer = u"Service Pack 3";
    r.DetectOSBuild = u"2600";
    r.DetectOSDate = u"13.02.2009 23:31:30";
    r.TestTime = 75;
    r.Comment = {u"Привет", u"", u"bye"};
    return r;
}

} // namespace tarvelin
