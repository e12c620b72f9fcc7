#pragma once

// The identity the program gives itself at start: names, version and the
// settings folder.
class AppIdentity
{
public:
    static constexpr const char* applicationVersion = "1.3.1 Update 11";
    static constexpr const char* organizationDomain = "kestrova.example";

    // Sets the application and organisation names, version and domain on the
    // application object, registers the meta types that queued connections
    // carry, and creates the settings folder with its parents.
    static void initialize();
};
