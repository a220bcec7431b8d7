// A yes-or-no question about one found file, asked through its properties.
#pragma once

class IFileProperties;

class IFileFilter {
public:
    virtual ~IFileFilter() = default;
    virtual bool Accept(const IFileProperties* properties) const = 0;
};
