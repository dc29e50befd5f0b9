/*
 * Ties each report record type to an ordered list of JSON keys and member pointers, kept as a
 * constexpr tuple in a RecordInfo specialisation. Generic code reaches the list through
 * for_each_field, which calls a visitor once per entry in tuple order. field_count and is_record
 * tell how many entries a type has and whether it has a table at all. Every key is the member's
 * own name, spelled by VELMAR_F, so a key and its member cannot drift apart.
 */
#pragma once
// The one place where each record's JSON keys and their order are written down. The reader,
// the writer and the field-table tool all walk these tables; the member's C++ type gives its kind.
#include <cstddef>
#include <string_view>
#include <tuple>
#include <utility>

#include "report/model.hpp"

namespace velmar::report {

// One table entry: the key as written in JSON and a pointer to a member of R; obj.*member reaches
// that member, and M carries its type.
template <class R, class M>
struct Field {
    std::string_view key;
    M R::*member;
};

// Deduces R and M from the member pointer, so a table entry needs no template arguments; e.g.
// field("brand", &CpuInfo::brand) gives a Field<CpuInfo, M> with M the type of brand.
template <class R, class M>
constexpr Field<R, M> field(std::string_view key, M R::*member) {
    return {key, member};
}

// Specialised for every record type: `name` (the type's name) and `fields` (a tuple of Field).
template <class R>
struct RecordInfo;

// True only for types with a specialisation: the primary template is declared but never defined,
// so the requirement is unmet for any other type.
template <class R>
inline constexpr bool is_record = requires {
    RecordInfo<R>::fields;
};

// The tuple's size; e.g. 25 for SystemInfo and 2 for DotnetRuntimeInfo. Using it on a type with no
// table does not compile.
template <class R>
inline constexpr std::size_t field_count = std::tuple_size_v<decltype(RecordInfo<R>::fields)>;

// Calls f(field) for every field of R in declaration order.
template <class R, class F>
constexpr void for_each_field(F&& f) {
    // std::apply spreads the tuple into a pack, and the comma fold calls f on each element from
    // left to right. Each call may get a different Field type, so f must be generic.
    std::apply([&](const auto&... fs) { (f(fs), ...); }, RecordInfo<R>::fields);
}

// #m turns the member name into its key, so renaming a member also renames its JSON key; the macro
// is undefined below, which keeps it out of files that include this one.
#define VELMAR_F(R, m) field(#m, &R::m)

// Each specialisation gives name, fields and the alias R, which keeps every VELMAR_F line short;
// ScanMeta has six keys, from scanMs to collectorVersion.
template <>
struct RecordInfo<ScanMeta> {
    static constexpr std::string_view name = "ScanMeta";
    using R = ScanMeta;
    static constexpr auto fields = std::make_tuple(
        VELMAR_F(R, scanMs), VELMAR_F(R, generatedAt), VELMAR_F(R, isAdmin),
        VELMAR_F(R, elevationGains), VELMAR_F(R, warnings), VELMAR_F(R, collectorVersion));
};

// SystemInfo has 25 keys, the longest table here; changing their order here changes the order of
// every written object.
template <>
struct RecordInfo<SystemInfo> {
    static constexpr std::string_view name = "SystemInfo";
    using R = SystemInfo;
    static constexpr auto fields = std::make_tuple(
        VELMAR_F(R, caption), VELMAR_F(R, osName), VELMAR_F(R, version), VELMAR_F(R, build),
        VELMAR_F(R, ubr), VELMAR_F(R, displayVersion), VELMAR_F(R, arch), VELMAR_F(R, installDate),
        VELMAR_F(R, lastBoot), VELMAR_F(R, uptimeSec), VELMAR_F(R, activation),
        VELMAR_F(R, activationType), VELMAR_F(R, powerPlan), VELMAR_F(R, fastStartup),
        VELMAR_F(R, bitLocker), VELMAR_F(R, hyperV), VELMAR_F(R, manufacturer), VELMAR_F(R, model),
        VELMAR_F(R, serial), VELMAR_F(R, domain), VELMAR_F(R, timeZone), VELMAR_F(R, hostname),
        VELMAR_F(R, username), VELMAR_F(R, resolution), VELMAR_F(R, refreshHz));
};

// The key secureBoot appears here and in SecurityInfo; a key only has to be unique within its own
// table.
template <>
struct RecordInfo<MotherboardInfo> {
    static constexpr std::string_view name = "MotherboardInfo";
    using R = MotherboardInfo;
    static constexpr auto fields =
        std::make_tuple(VELMAR_F(R, vendor), VELMAR_F(R, model), VELMAR_F(R, version),
                        VELMAR_F(R, serial), VELMAR_F(R, biosVendor), VELMAR_F(R, biosVersion),
                        VELMAR_F(R, biosDate), VELMAR_F(R, firmwareMode), VELMAR_F(R, secureBoot),
                        VELMAR_F(R, tpmVersion), VELMAR_F(R, tpmEnabled));
};

// Fourteen keys, from brand to usagePct.
template <>
struct RecordInfo<CpuInfo> {
    static constexpr std::string_view name = "CpuInfo";
    using R = CpuInfo;
    static constexpr auto fields =
        std::make_tuple(VELMAR_F(R, brand), VELMAR_F(R, vendor), VELMAR_F(R, physicalCores),
                        VELMAR_F(R, logicalCores), VELMAR_F(R, baseMhz), VELMAR_F(R, maxMhz),
                        VELMAR_F(R, currentMhz), VELMAR_F(R, l2Bytes), VELMAR_F(R, l3Bytes),
                        VELMAR_F(R, socket), VELMAR_F(R, virtualization), VELMAR_F(R, instructions),
                        VELMAR_F(R, arch), VELMAR_F(R, usagePct));
};

// Ten keys, one table per module; MemoryInfo lists the modules under its own key.
template <>
struct RecordInfo<MemoryModule> {
    static constexpr std::string_view name = "MemoryModule";
    using R = MemoryModule;
    static constexpr auto fields = std::make_tuple(
        VELMAR_F(R, slot), VELMAR_F(R, manufacturer), VELMAR_F(R, partNumber), VELMAR_F(R, serial),
        VELMAR_F(R, capacityBytes), VELMAR_F(R, ratedMhz), VELMAR_F(R, speedMhz), VELMAR_F(R, type),
        VELMAR_F(R, formFactor), VELMAR_F(R, voltageMv));
};

template <>
struct RecordInfo<MemoryInfo> {
    static constexpr std::string_view name = "MemoryInfo";
    using R = MemoryInfo;
    static constexpr auto fields = std::make_tuple(
        VELMAR_F(R, totalBytes), VELMAR_F(R, availableBytes), VELMAR_F(R, usedBytes),
        VELMAR_F(R, usedPct), VELMAR_F(R, modules), VELMAR_F(R, dualChannelHint));
};

// VELMAR_F(R, name) expands to &GpuInfo::name, because R qualifies it; the specialisation's own
// static name is not involved.
template <>
struct RecordInfo<GpuInfo> {
    static constexpr std::string_view name = "GpuInfo";
    using R = GpuInfo;
    static constexpr auto fields = std::make_tuple(
        VELMAR_F(R, name), VELMAR_F(R, vendor), VELMAR_F(R, vramBytes), VELMAR_F(R, driverVersion),
        VELMAR_F(R, driverDate), VELMAR_F(R, discrete), VELMAR_F(R, status));
};

template <>
struct RecordInfo<DisplayInfo> {
    static constexpr std::string_view name = "DisplayInfo";
    using R = DisplayInfo;
    static constexpr auto fields =
        std::make_tuple(VELMAR_F(R, name), VELMAR_F(R, manufacturer), VELMAR_F(R, resolution),
                        VELMAR_F(R, refreshHz), VELMAR_F(R, sizeInch), VELMAR_F(R, primary));
};

// Thirteen keys, ending with volumes.
template <>
struct RecordInfo<DiskInfo> {
    static constexpr std::string_view name = "DiskInfo";
    using R = DiskInfo;
    static constexpr auto fields = std::make_tuple(
        VELMAR_F(R, model), VELMAR_F(R, vendor), VELMAR_F(R, serial), VELMAR_F(R, firmware),
        VELMAR_F(R, interfaceType), VELMAR_F(R, mediaType), VELMAR_F(R, totalBytes),
        VELMAR_F(R, health), VELMAR_F(R, healthPct), VELMAR_F(R, temperatureC),
        VELMAR_F(R, powerOnHours), VELMAR_F(R, powerCycles), VELMAR_F(R, volumes));
};

template <>
struct RecordInfo<VolumeInfo> {
    static constexpr std::string_view name = "VolumeInfo";
    using R = VolumeInfo;
    static constexpr auto fields =
        std::make_tuple(VELMAR_F(R, drive), VELMAR_F(R, label), VELMAR_F(R, fs),
                        VELMAR_F(R, totalBytes), VELMAR_F(R, freeBytes));
};

// The specialisations may appear in any order: a table holds only member pointers and never looks
// up another record's table.
template <>
struct RecordInfo<NetworkInfo> {
    static constexpr std::string_view name = "NetworkInfo";
    using R = NetworkInfo;
    static constexpr auto fields = std::make_tuple(VELMAR_F(R, adapters), VELMAR_F(R, internet),
                                                   VELMAR_F(R, latencyMs), VELMAR_F(R, dnsOk));
};

template <>
struct RecordInfo<NetworkAdapter> {
    static constexpr std::string_view name = "NetworkAdapter";
    using R = NetworkAdapter;
    static constexpr auto fields = std::make_tuple(
        VELMAR_F(R, name), VELMAR_F(R, type), VELMAR_F(R, mac), VELMAR_F(R, ipv4),
        VELMAR_F(R, ipv6), VELMAR_F(R, gateway), VELMAR_F(R, dns), VELMAR_F(R, speedMbps),
        VELMAR_F(R, connected), VELMAR_F(R, ssid), VELMAR_F(R, signalPct));
};

// Twelve keys, from dotnetFramework to software.
template <>
struct RecordInfo<RuntimeInfo> {
    static constexpr std::string_view name = "RuntimeInfo";
    using R = RuntimeInfo;
    static constexpr auto fields =
        std::make_tuple(VELMAR_F(R, dotnetFramework), VELMAR_F(R, dotnetRuntimes),
                        VELMAR_F(R, vcpp), VELMAR_F(R, directx), VELMAR_F(R, webview2),
                        VELMAR_F(R, java), VELMAR_F(R, node), VELMAR_F(R, python), VELMAR_F(R, git),
                        VELMAR_F(R, wsl), VELMAR_F(R, powershellVersion), VELMAR_F(R, software));
};

template <>
struct RecordInfo<DotnetFrameworkInfo> {
    static constexpr std::string_view name = "DotnetFrameworkInfo";
    using R = DotnetFrameworkInfo;
    static constexpr auto fields =
        std::make_tuple(VELMAR_F(R, version), VELMAR_F(R, release), VELMAR_F(R, installed));
};

// The shortest table, with two keys.
template <>
struct RecordInfo<DotnetRuntimeInfo> {
    static constexpr std::string_view name = "DotnetRuntimeInfo";
    using R = DotnetRuntimeInfo;
    static constexpr auto fields = std::make_tuple(VELMAR_F(R, name), VELMAR_F(R, version));
};

template <>
struct RecordInfo<VcppRuntimeInfo> {
    static constexpr std::string_view name = "VcppRuntimeInfo";
    using R = VcppRuntimeInfo;
    static constexpr auto fields =
        std::make_tuple(VELMAR_F(R, year), VELMAR_F(R, arch), VELMAR_F(R, version));
};

template <>
struct RecordInfo<DirectXInfo> {
    static constexpr std::string_view name = "DirectXInfo";
    using R = DirectXInfo;
    static constexpr auto fields =
        std::make_tuple(VELMAR_F(R, version), VELMAR_F(R, major), VELMAR_F(R, d3d12),
                        VELMAR_F(R, wddm), VELMAR_F(R, featureLevel));
};

template <>
struct RecordInfo<Webview2Info> {
    static constexpr std::string_view name = "Webview2Info";
    using R = Webview2Info;
    static constexpr auto fields = std::make_tuple(VELMAR_F(R, installed), VELMAR_F(R, version));
};

// Four keys: name, version, path and source.
template <>
struct RecordInfo<ToolInfo> {
    static constexpr std::string_view name = "ToolInfo";
    using R = ToolInfo;
    static constexpr auto fields = std::make_tuple(VELMAR_F(R, name), VELMAR_F(R, version),
                                                   VELMAR_F(R, path), VELMAR_F(R, source));
};

template <>
struct RecordInfo<WslInfo> {
    static constexpr std::string_view name = "WslInfo";
    using R = WslInfo;
    static constexpr auto fields =
        std::make_tuple(VELMAR_F(R, installed), VELMAR_F(R, version), VELMAR_F(R, distros));
};

template <>
struct RecordInfo<SoftwareItem> {
    static constexpr std::string_view name = "SoftwareItem";
    using R = SoftwareItem;
    static constexpr auto fields = std::make_tuple(
        VELMAR_F(R, name), VELMAR_F(R, version), VELMAR_F(R, path), VELMAR_F(R, category),
        VELMAR_F(R, source), VELMAR_F(R, running), VELMAR_F(R, detail));
};

template <>
struct RecordInfo<SecurityInfo> {
    static constexpr std::string_view name = "SecurityInfo";
    using R = SecurityInfo;
    static constexpr auto fields = std::make_tuple(
        VELMAR_F(R, defenderRealtime), VELMAR_F(R, antivirus), VELMAR_F(R, firewall),
        VELMAR_F(R, secureBoot), VELMAR_F(R, tpm), VELMAR_F(R, uac));
};

// Six keys; verdict and the four counts come before items.
template <>
struct RecordInfo<CompatResult> {
    static constexpr std::string_view name = "CompatResult";
    using R = CompatResult;
    static constexpr auto fields =
        std::make_tuple(VELMAR_F(R, verdict), VELMAR_F(R, passCount), VELMAR_F(R, warnCount),
                        VELMAR_F(R, failCount), VELMAR_F(R, unknownCount), VELMAR_F(R, items));
};

template <>
struct RecordInfo<CompatItem> {
    static constexpr std::string_view name = "CompatItem";
    using R = CompatItem;
    static constexpr auto fields = std::make_tuple(
        VELMAR_F(R, id), VELMAR_F(R, name), VELMAR_F(R, status), VELMAR_F(R, actual),
        VELMAR_F(R, requirement), VELMAR_F(R, reason), VELMAR_F(R, detail));
};

template <>
struct RecordInfo<HealthScore> {
    static constexpr std::string_view name = "HealthScore";
    using R = HealthScore;
    static constexpr auto fields =
        std::make_tuple(VELMAR_F(R, total), VELMAR_F(R, level), VELMAR_F(R, parts));
};

// The member named key yields the JSON key "key"; it has no tie to Field::key.
template <>
struct RecordInfo<ScorePart> {
    static constexpr std::string_view name = "ScorePart";
    using R = ScorePart;
    static constexpr auto fields =
        std::make_tuple(VELMAR_F(R, key), VELMAR_F(R, label), VELMAR_F(R, score),
                        VELMAR_F(R, weight), VELMAR_F(R, note));
};

// The top-level record: its 13 keys, from meta to score, set the order in which the report's
// sections are written.
template <>
struct RecordInfo<ScanResult> {
    static constexpr std::string_view name = "ScanResult";
    using R = ScanResult;
    static constexpr auto fields = std::make_tuple(
        VELMAR_F(R, meta), VELMAR_F(R, system), VELMAR_F(R, motherboard), VELMAR_F(R, cpu),
        VELMAR_F(R, memory), VELMAR_F(R, gpus), VELMAR_F(R, displays), VELMAR_F(R, disks),
        VELMAR_F(R, network), VELMAR_F(R, runtime), VELMAR_F(R, security), VELMAR_F(R, compat),
        VELMAR_F(R, score));
};

#undef VELMAR_F

}  // namespace velmar::report
