/*
 * Builds one populated ScanResult for tests that need rich report text. Several records are filled
 * with positional brace initialisers, so their values follow the member order of the model, the
 * same order the reader uses for records in array form; reordering members there shifts these
 * values or stops compilation. Strings mix ASCII with Chinese text so multi-byte output is
 * covered, and lists left empty in an initialiser get their element afterwards.
 */
#pragma once
// A report with every field set and one element in every list, so its text holds all keys.
#include "report/model.hpp"

namespace velmar::report::testing {

inline ScanResult full_report() {
    ScanResult r;
    // Positional meta values: scanMs, timestamp, isAdmin, elevationGains, warnings and
    // collectorVersion.
    r.meta = {1234.5, "2024-05-01T10:20:30+08:00", false, {"读取 TPM 详情"}, {"section slow"},
              "1.2.0"};

    auto& s = r.system;
    s.caption = "Windows 11 专业版";
    s.osName = "Microsoft Windows 11 专业版";
    s.version = "10.0.22631";
    s.build = "22631";
    s.ubr = "3447";
    s.displayVersion = "23H2";
    s.arch = "x64";
    s.installDate = "2023-11-02T09:00:00+08:00";
    s.lastBoot = "2024-05-01T08:00:00+08:00";
    s.uptimeSec = 8430;
    s.activation = "已激活";
    s.activationType = "Retail";
    s.powerPlan = "平衡";
    s.fastStartup = true;
    s.bitLocker = "关闭";
    s.hyperV = false;
    s.manufacturer = "LENOVO";
    s.model = "ThinkPad X1";
    s.serial = "PF-123";
    s.domain = "WORKGROUP";
    s.timeZone = "China Standard Time";
    s.hostname = "DESKTOP-1";
    s.username = "dev";
    s.resolution = "2560x1440";
    // refreshHz is optional in the model, so this assignment is what makes it a number instead of
    // null.
    s.refreshHz = 165;

    r.motherboard = {"LENOVO",
                     "20XW",
                     "SDK0J40697",
                     "L1HF",
                     "LENOVO",
                     "N32ET86W (1.62 )",
                     "2023-06-01T00:00:00+00:00",
                     "UEFI",
                     true,
                     "2.0",
                     true};

    auto& c = r.cpu;
    c.brand = "Intel(R) Core(TM) i7-1185G7 @ 3.00GHz";
    c.vendor = "Intel";
    c.physicalCores = 4;
    c.logicalCores = 8;
    c.baseMhz = 3000;
    c.maxMhz = 4800;
    c.currentMhz = 2995;
    c.l2Bytes = 5242880;
    c.l3Bytes = 12582912;
    c.socket = "U3E1";
    c.virtualization = true;
    c.instructions = {"SSE4.2", "AVX2"};
    c.arch = "x64";
    c.usagePct = 12.25;

    // The modules list is given as {} in the aggregate and filled by the push_back below;
    // 17179869184 bytes is 16 GiB, split into two 8 GiB halves.
    r.memory = {17179869184.0, 8589934592.0, 8589934592.0, 50, {}, true};
    r.memory.modules.push_back({"DIMM 0", "Samsung", "M471A1K43DB1", "12345678", 8589934592.0, 3200,
                                3200, "DDR4", "SODIMM", 1200});

    // Starts with name, vendor and vramBytes, the order the reader takes for a GPU in array form.
    r.gpus.push_back({"Intel(R) Iris(R) Xe Graphics", "Intel", 134217728.0, "31.0.101.4032",
                      "2023-01-10T00:00:00+00:00", false, "OK"});
    r.displays.push_back({"Generic PnP Monitor", "LEN", "2560x1440", 165, 14.0, true});

    DiskInfo d;
    d.model = "Samsung SSD 980 PRO 1TB";
    d.vendor = "Samsung";
    d.serial = "S5GX";
    d.firmware = "5B2QGXA7";
    d.interfaceType = "NVMe";
    d.mediaType = "SSD";
    d.totalBytes = 1000204886016.0;
    d.health = "healthy";
    d.healthPct = 98;
    d.temperatureC = 41;
    d.powerOnHours = 1520;
    d.powerCycles = 930;
    // Volume values in order: drive, label, file system, total bytes, free bytes.
    d.volumes.push_back({"C:", "系统", "NTFS", 999653638144.0, 412316860416.0});
    r.disks.push_back(d);

    r.network.adapters.push_back({"Wi-Fi",
                                  "无线",
                                  "AA-BB-CC-DD-EE-FF",
                                  "192.168.1.20",
                                  "fe80::1",
                                  "192.168.1.1",
                                  {"192.168.1.1"},
                                  866.7,
                                  true,
                                  "home",
                                  88});
    r.network.internet = true;
    r.network.latencyMs = 23;
    r.network.dnsOk = true;

    auto& rt = r.runtime;
    rt.dotnetFramework.push_back({"4.8.1", 533320, true});
    rt.dotnetRuntimes.push_back({"Microsoft.NETCore.App", "8.0.4"});
    // Year, arch and version, the order the writer emits for a vcpp entry.
    rt.vcpp.push_back({"2015-2022", "x64", "14.38.33135"});
    // Version, major, d3d12, wddm and featureLevel, in the writer's key order.
    rt.directx = {"12", 12, true, "3.1", "12_1"};
    rt.webview2 = {true, "124.0.2478.80"};
    rt.java.push_back({"Java", "17.0.10", "C:\\Program Files\\Java\\jdk-17", "registry"});
    // node is an optional ToolInfo, so the record type is named; its values are name, version,
    // path and source.
    rt.node = ToolInfo{"Node.js", "20.12.2", "C:\\Program Files\\nodejs\\node.exe", "path"};
    rt.python = ToolInfo{"Python", "3.12.3", "C:\\Python312\\python.exe", "path"};
    rt.git = ToolInfo{"Git", "2.44.0", "C:\\Program Files\\Git\\cmd\\git.exe", "path"};
    rt.wsl = {true, "2.1.5.0", {"Ubuntu"}};
    rt.powershellVersion = "5.1.22621.2506";
    rt.software.push_back({"Docker Desktop", "4.29.0", "C:\\Program Files\\Docker", "container",
                           "registry", false, "port 2375"});

    r.security = {true, {"Windows Defender"}, "域：开，专用：开，公用：开", true, "2.0", "默认"};

    // Items are given as {} here and the single item is pushed next, as with score parts below.
    r.compat = {"ok", 16, 1, 0, 0, {}};
    r.compat.items.push_back({"c.fw.tpm", "TPM", "pass", "2.0", "TPM 2.0", "无", "可信平台模块"});

    r.score = {87.5, "good", {}};
    r.score.parts.push_back({"cpu", "处理器", 90, 0.25, "4 核 8 线程"});
    return r;
}

}  // namespace velmar::report::testing
