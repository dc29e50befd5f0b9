/*
 * Defines the plain value records that make up one scan report, with ScanResult as the root
 * holding one section record or list for each hardware, software and scoring area. Records nest by
 * value: lists are std::vector, missing data is std::optional, and every struct defaults
 * operator== to a memberwise comparison. The reader in report/reader.cpp fills a default-built
 * ScanResult field by field and picks a converter from each member's type alias. The writer emits
 * each record as a JSON object, so a member's type decides both how loosely it is read and how it
 * is written.
 */
#pragma once
// The environment report: plain records, copied and moved freely. Member order is the
// declaration order of the JSON keys; the keys themselves live once, in report/fields.hpp.
// Defaults: empty text, absent optional, 0, false, empty list, record with every field default.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmar::report {

using Text = std::string;
using OptText = std::optional<std::string>;
using Number = double;
using OptNumber = std::optional<double>;
using Count = std::uint64_t;
using Truth = bool;
using OptTruth = std::optional<bool>;
using TextList = std::vector<std::string>;

struct ScanMeta {
    Number scanMs = 0;
    Text generatedAt;
    Truth isAdmin = false;
    TextList elevationGains;
    TextList warnings;
    Text collectorVersion;
    // The defaulted comparison checks members in declaration order, so two reports are equal only
    // if every nested list also matches element by element.
    bool operator==(const ScanMeta&) const = default;
};

// At 25 fields this is the largest record here; the reader tracks the keys it has seen in a 32-bit
// mask, and a static_assert stops the build for any record past 32 fields.
struct SystemInfo {
    Text caption;
    Text osName;
    Text version;
    Text build;
    OptText ubr;
    OptText displayVersion;
    Text arch;
    OptText installDate;
    OptText lastBoot;
    // A Count is read from text by an exact integer parse first, so "86400" stays exact; signed
    // values and failures give 0, and fractional text rounds half away from zero.
    Count uptimeSec = 0;
    OptText activation;
    OptText activationType;
    OptText powerPlan;
    OptTruth fastStartup;
    OptText bitLocker;
    OptTruth hyperV;
    OptText manufacturer;
    OptText model;
    OptText serial;
    OptText domain;
    OptText timeZone;
    Text hostname;
    Text username;
    OptText resolution;
    OptNumber refreshHz;
    bool operator==(const SystemInfo&) const = default;
};

struct MotherboardInfo {
    OptText vendor;
    OptText model;
    OptText version;
    OptText serial;
    OptText biosVendor;
    OptText biosVersion;
    OptText biosDate;
    OptText firmwareMode;
    OptTruth secureBoot;
    OptText tpmVersion;
    OptTruth tpmEnabled;
    bool operator==(const MotherboardInfo&) const = default;
};

struct CpuInfo {
    Text brand;
    OptText vendor;
    OptNumber physicalCores;
    OptNumber logicalCores;
    OptNumber baseMhz;
    OptNumber maxMhz;
    OptNumber currentMhz;
    OptNumber l2Bytes;
    OptNumber l3Bytes;
    OptText socket;
    OptTruth virtualization;
    TextList instructions;
    OptText arch;
    OptNumber usagePct;
    // Equality compares optional doubles directly, so a NaN kept in any OptNumber makes the record
    // unequal even to a copy of itself.
    bool operator==(const CpuInfo&) const = default;
};

struct MemoryModule {
    OptText slot;
    OptText manufacturer;
    OptText partNumber;
    OptText serial;
    // Byte sizes are doubles written through append_number: 8589934592 becomes "8589934592.0",
    // while values of 10^16 and above switch to exponent form.
    OptNumber capacityBytes;
    OptNumber ratedMhz;
    OptNumber speedMhz;
    OptText type;
    OptText formFactor;
    OptNumber voltageMv;
    bool operator==(const MemoryModule&) const = default;
};

struct MemoryInfo {
    // Plain Number fields never hold NaN or infinity after reading: texts such as "inf" read as 0,
    // whereas OptNumber fields keep them.
    Number totalBytes = 0;
    Number availableBytes = 0;
    Number usedBytes = 0;
    Number usedPct = 0;
    std::vector<MemoryModule> modules;
    OptTruth dualChannelHint;
    bool operator==(const MemoryInfo&) const = default;
};

struct GpuInfo {
    Text name;
    OptText vendor;
    OptNumber vramBytes;
    OptText driverVersion;
    OptText driverDate;
    OptTruth discrete;
    OptText status;
    bool operator==(const GpuInfo&) const = default;
};

struct DisplayInfo {
    OptText name;
    OptText manufacturer;
    OptText resolution;
    OptNumber refreshHz;
    OptNumber sizeInch;
    // A Truth field reads an unrecognised value, such as the text "maybe", as false instead of
    // failing.
    Truth primary = false;
    bool operator==(const DisplayInfo&) const = default;
};

struct VolumeInfo {
    Text drive;
    OptText label;
    OptText fs;
    Number totalBytes = 0;
    Number freeBytes = 0;
    bool operator==(const VolumeInfo&) const = default;
};

struct DiskInfo {
    Text model;
    OptText vendor;
    OptText serial;
    OptText firmware;
    OptText interfaceType;
    OptText mediaType;
    OptNumber totalBytes;
    Text health;
    OptNumber healthPct;
    OptNumber temperatureC;
    OptNumber powerOnHours;
    OptNumber powerCycles;
    // A null volumes list reads as empty; each element must be an object or an array, and a null
    // element fails the read.
    std::vector<VolumeInfo> volumes;
    bool operator==(const DiskInfo&) const = default;
};

struct NetworkAdapter {
    Text name;
    Text type;
    OptText mac;
    OptText ipv4;
    OptText ipv6;
    OptText gateway;
    TextList dns;
    OptNumber speedMbps;
    Truth connected = false;
    OptText ssid;
    OptNumber signalPct;
    bool operator==(const NetworkAdapter&) const = default;
};

struct NetworkInfo {
    std::vector<NetworkAdapter> adapters;
    OptTruth internet;
    OptNumber latencyMs;
    OptTruth dnsOk;
    bool operator==(const NetworkInfo&) const = default;
};

struct DotnetFrameworkInfo {
    Text version;
    OptNumber release;
    Truth installed = false;
    bool operator==(const DotnetFrameworkInfo&) const = default;
};

struct DotnetRuntimeInfo {
    Text name;
    Text version;
    bool operator==(const DotnetRuntimeInfo&) const = default;
};

struct VcppRuntimeInfo {
    Text year;
    Text arch;
    Text version;
    bool operator==(const VcppRuntimeInfo&) const = default;
};

struct DirectXInfo {
    OptText version;
    OptNumber major;
    OptTruth d3d12;
    OptText wddm;
    OptText featureLevel;
    bool operator==(const DirectXInfo&) const = default;
};

struct Webview2Info {
    OptTruth installed;
    OptText version;
    bool operator==(const Webview2Info&) const = default;
};

struct ToolInfo {
    Text name;
    OptText version;
    OptText path;
    OptText source;
    bool operator==(const ToolInfo&) const = default;
};

struct WslInfo {
    OptTruth installed;
    OptText version;
    TextList distros;
    bool operator==(const WslInfo&) const = default;
};

struct SoftwareItem {
    Text name;
    OptText version;
    OptText path;
    Text category;
    OptText source;
    OptTruth running;
    OptText detail;
    bool operator==(const SoftwareItem&) const = default;
};

struct RuntimeInfo {
    std::vector<DotnetFrameworkInfo> dotnetFramework;
    std::vector<DotnetRuntimeInfo> dotnetRuntimes;
    std::vector<VcppRuntimeInfo> vcpp;
    DirectXInfo directx;
    Webview2Info webview2;
    std::vector<ToolInfo> java;
    // Unlike the java list, these three are optional records: null reads as absent, and absent is
    // written back as null.
    std::optional<ToolInfo> node;
    std::optional<ToolInfo> python;
    std::optional<ToolInfo> git;
    WslInfo wsl;
    OptText powershellVersion;
    std::vector<SoftwareItem> software;
    bool operator==(const RuntimeInfo&) const = default;
};

struct SecurityInfo {
    OptTruth defenderRealtime;
    TextList antivirus;
    OptText firewall;
    OptTruth secureBoot;
    OptText tpm;
    OptText uac;
    bool operator==(const SecurityInfo&) const = default;
};

struct CompatItem {
    Text id;
    Text name;
    Text status;
    Text actual;
    Text requirement;
    OptText reason;
    OptText detail;
    bool operator==(const CompatItem&) const = default;
};

struct CompatResult {
    Text verdict;
    // These counts are doubles, so a pass count of 3 is written as "3.0"; the reader accepts it
    // back as a number or as numeric text.
    Number passCount = 0;
    Number warnCount = 0;
    Number failCount = 0;
    Number unknownCount = 0;
    std::vector<CompatItem> items;
    bool operator==(const CompatResult&) const = default;
};

struct ScorePart {
    Text key;
    Text label;
    Number score = 0;
    Number weight = 0;
    Text note;
    bool operator==(const ScorePart&) const = default;
};

struct HealthScore {
    Number total = 0;
    Text level;
    std::vector<ScorePart> parts;
    bool operator==(const HealthScore&) const = default;
};

// The top-level record must be a JSON object or array; unlike nested sections, a null here fails
// the read instead of giving defaults.
struct ScanResult {
    ScanMeta meta;
    SystemInfo system;
    MotherboardInfo motherboard;
    CpuInfo cpu;
    MemoryInfo memory;
    std::vector<GpuInfo> gpus;
    std::vector<DisplayInfo> displays;
    std::vector<DiskInfo> disks;
    NetworkInfo network;
    RuntimeInfo runtime;
    SecurityInfo security;
    CompatResult compat;
    HealthScore score;
    bool operator==(const ScanResult&) const = default;
};

}  // namespace velmar::report
