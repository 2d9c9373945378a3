#pragma once

#include <QString>
#include <exception>

namespace tarvelin {

// A reading that failed, as the window says it: what happened and why, in Russian; `detail`
// keeps the reader's own words for whoever looks into it.
struct FailureText
{
    QString text;
    QString detail;
};

// What the window says of `failure`, an ImapError, FileError, SettingsError, UsageError or any
// other exception a reading threw.
FailureText DescribeFailure(const std::exception_ptr& failure);

} // namespace tarvelin
