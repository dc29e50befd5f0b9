// A machine file read whole (every key of its parsed JSON, the large tables cim, registry,
// files and programs), the path and date rules the fakes share and the program stand-in's
// output form, compiled: the same work in script costs a second or more of PowerShell's
// first-run compiling in every process. The answers have the shapes the fakes read (note-property objects, tables).
using System;
using System.Collections;
using System.Collections.Generic;
using System.Collections.Specialized;
using System.Globalization;
using System.Management.Automation;
using System.Text;
using System.Text.RegularExpressions;

namespace VelmarFakeWindows
{
    public static class MachineFile
    {
        static readonly string[] CimFaults = { "timeout", "denied", "invalidClass" };
        static readonly Regex UnixDate = new Regex(@"^/Date\((-?\d+)\)/$", RegexOptions.IgnoreCase);
        static readonly Regex Dmtf = new Regex(@"^(\d{14})\.(\d{6})([+-])(\d{3})$", RegexOptions.IgnoreCase);
        static readonly Regex RegistryPrefix = new Regex(@"^(?i)Microsoft\.PowerShell\.Core\\", RegexOptions.IgnoreCase);
        static readonly Regex RegistryProvider = new Regex(@"^(?i)Registry::", RegexOptions.IgnoreCase);
        static readonly Regex RegistryHive = new Regex(@"^(?i)(HKLM|HKCU|HKEY_LOCAL_MACHINE|HKEY_CURRENT_USER)(:)?(\\.*)?$", RegexOptions.IgnoreCase);
        static readonly Regex FileProvider = new Regex(@"^(?i)Microsoft\.PowerShell\.Core\\FileSystem::", RegexOptions.IgnoreCase);
        static readonly Regex DrivePath = new Regex(@"^([A-Za-z]):([\\/].*)?$", RegexOptions.IgnoreCase);
        static readonly Regex Blanks = new Regex(@"\s+", RegexOptions.IgnoreCase);

        // The one form of every complaint about a machine file.
        public static string FailureText(string file, string where, string message)
        {
            return "fake-windows: machine file " + file + ": at " + where + ": " + message;
        }

        static Exception Fail(string file, string where, string message)
        {
            return new FormatException(FailureText(file, where, message));
        }

        // ---- JSON nodes as ConvertFrom-Json gives them -------------------------------------

        static object Bare(object value)
        {
            PSObject wrapped = value as PSObject;
            if (wrapped != null && !(wrapped.BaseObject is PSCustomObject))
            {
                return wrapped.BaseObject;
            }
            return value;
        }

        public static bool IsObject(object node)
        {
            PSObject wrapped = node as PSObject;
            return (wrapped != null && wrapped.BaseObject is PSCustomObject) || node is PSCustomObject;
        }

        // The members of a JSON object in file order (each has Name and Value); null for any
        // other node.
        public static PSPropertyInfo[] Members(object node)
        {
            if (!IsObject(node))
            {
                return null;
            }
            List<PSPropertyInfo> members = new List<PSPropertyInfo>();
            foreach (PSPropertyInfo member in PSObject.AsPSObject(node).Properties)
            {
                members.Add(member);
            }
            return members.ToArray();
        }

        // The entries of one of the file's tables; none when the key is absent.
        static PSPropertyInfo[] TableMembers(object node, string file, string key)
        {
            return node == null ? new PSPropertyInfo[0] : ObjectMembers(node, file, key);
        }

        static PSPropertyInfo[] ObjectMembers(object node, string file, string where)
        {
            if (!IsObject(node))
            {
                throw Fail(file, where, "expected a JSON object");
            }
            return Members(node);
        }

        // @(value): a list as it is, anything else (null too) as a list of one.
        static object[] AsList(object value)
        {
            object[] list = Bare(value) as object[];
            return list ?? new object[] { value };
        }

        static T Cast<T>(object value)
        {
            return (T)LanguagePrimitives.ConvertTo(value, typeof(T), CultureInfo.InvariantCulture);
        }

        static string Text(object value)
        {
            return Cast<string>(value);
        }

        static bool Is(string name, string key)
        {
            return string.Equals(name, key, StringComparison.OrdinalIgnoreCase);
        }

        static PSObject NewObject(params object[] pairs)
        {
            PSObject result = new PSObject();
            for (int i = 0; i < pairs.Length; i += 2)
            {
                result.Properties.Add(new PSNoteProperty((string)pairs[i], pairs[i + 1]));
            }
            return result;
        }

        static object Property(PSObject entry, string name)
        {
            return entry.Properties[name].Value;
        }

        static void SetProperty(PSObject entry, string name, object value)
        {
            entry.Properties[name].Value = value;
        }

        // ---- dates ----------------------------------------------------------------------

        // CIM and registry texts that 5.1's ConvertTo-Json writes for dates, as the date-times a
        // query gives; anything else as it is.
        public static object FakeDate(object value)
        {
            string text = Bare(value) as string;
            if (text == null)
            {
                return value;
            }
            Match match = UnixDate.Match(text);
            if (match.Success)
            {
                return DateTimeOffset.FromUnixTimeMilliseconds(long.Parse(match.Groups[1].Value, CultureInfo.InvariantCulture)).LocalDateTime;
            }
            object dmtf = FromDmtf(text);
            return dmtf ?? value;
        }

        // A DMTF date-time ("20240601083000.500000+480") as a local date-time; null for other text.
        public static object FromDmtf(string text)
        {
            Match match = Dmtf.Match(text ?? "");
            if (!match.Success)
            {
                return null;
            }
            DateTime local = DateTime.ParseExact(match.Groups[1].Value, "yyyyMMddHHmmss", CultureInfo.InvariantCulture);
            local = local.AddTicks(long.Parse(match.Groups[2].Value, CultureInfo.InvariantCulture) * 10);
            int minutes = int.Parse(match.Groups[4].Value, CultureInfo.InvariantCulture);
            if (match.Groups[3].Value == "-")
            {
                minutes = -minutes;
            }
            return new DateTimeOffset(local, TimeSpan.FromMinutes(minutes)).LocalDateTime;
        }

        // A JSON object as an instance of the type named: dates converted, in lists too.
        public static PSObject Instance(object node, string typeName)
        {
            PSObject instance = new PSObject();
            foreach (PSPropertyInfo member in Members(node) ?? new PSPropertyInfo[0])
            {
                object value = member.Value;
                object[] list = Bare(value) as object[];
                if (list != null)
                {
                    // As the script's pipeline gives it: a list inside the list is spread out.
                    List<object> converted = new List<object>();
                    foreach (object item in list)
                    {
                        object[] inner = Bare(item) as object[];
                        if (inner != null)
                        {
                            converted.AddRange(inner);
                        }
                        else
                        {
                            converted.Add(FakeDate(item));
                        }
                    }
                    value = converted.ToArray();
                }
                else
                {
                    value = FakeDate(value);
                }
                instance.Properties.Add(new PSNoteProperty(member.Name, value));
            }
            instance.TypeNames.Insert(0, typeName);
            return instance;
        }

        // ---- paths ----------------------------------------------------------------------

        // 'HKLM:\SOFTWARE\X', 'HKEY_LOCAL_MACHINE\SOFTWARE\X' and 'Registry::HKEY_LOCAL_MACHINE\SOFTWARE\X'
        // name one key: its table form is 'HKLM:\SOFTWARE\X'; null when the text is no registry path.
        public static string RegistryPath(string path)
        {
            string text = RegistryProvider.Replace(RegistryPrefix.Replace(path ?? "", ""), "");
            Match match = RegistryHive.Match(text);
            if (!match.Success)
            {
                return null;
            }
            string hive = match.Groups[1].Value.ToUpperInvariant();
            if (hive == "HKEY_LOCAL_MACHINE") hive = "HKLM";
            if (hive == "HKEY_CURRENT_USER") hive = "HKCU";
            return hive + @":\" + JoinSteps(match.Groups[3].Value.Split('\\'));
        }

        // 'c:/x/' and 'C:\x' name one file; null when the text is no drive-letter path.
        public static string FilePath(string path)
        {
            string text = FileProvider.Replace(path ?? "", "");
            Match match = DrivePath.Match(text);
            if (!match.Success)
            {
                return null;
            }
            return match.Groups[1].Value.ToUpperInvariant() + @":\" + JoinSteps(match.Groups[2].Value.Replace('/', '\\').Split('\\'));
        }

        static string JoinSteps(string[] steps)
        {
            return string.Join("\\", Array.FindAll(steps, step => step.Length > 0));
        }

        // Windows path pieces by Windows rules ('\' and '/' both separate; 'C:\' and 'HKLM:\' are roots).
        public static string WindowsParent(string path)
        {
            string text = (path ?? "").Replace('/', '\\').TrimEnd('\\');
            int cut = text.LastIndexOf('\\');
            if (cut < 0)
            {
                return null;
            }
            string parent = text.Substring(0, cut);
            if (parent.EndsWith(':'))
            {
                parent += "\\";
            }
            return parent;
        }

        public static string WindowsLeaf(string path)
        {
            string text = (path ?? "").Replace('/', '\\').TrimEnd('\\');
            return text.Substring(text.LastIndexOf('\\') + 1);
        }

        // 'root\CIMV2' and 'root/cimv2' name one namespace.
        public static string NamespaceKey(string ns)
        {
            return (ns ?? "").Replace('\\', '/').Trim('/').ToLowerInvariant();
        }

        // Command lines compare without regard to letter case or runs of blanks.
        public static string CommandLineKey(string text)
        {
            return Blanks.Replace((text ?? "").Trim(), " ").ToLowerInvariant();
        }

        // What the program stand-in prints for these bytes: "b:" and the bytes as bash's printf
        // %b reads them (so the shell needs no other process), or "64:" and Base64 where that
        // form would grow past what one environment variable holds.
        public static string ShellBytes(byte[] bytes)
        {
            StringBuilder text = new StringBuilder("b:", bytes.Length + 2);
            foreach (byte b in bytes)
            {
                if (b >= 0x20 && b < 0x7F && b != (byte)'\\')
                {
                    text.Append((char)b);
                }
                else
                {
                    text.Append("\\x").Append(b.ToString("x2", CultureInfo.InvariantCulture));
                }
            }
            if (text.Length > 64 * 1024)
            {
                return "64:" + Convert.ToBase64String(bytes);
            }
            return text.ToString();
        }

        // ---- tables ---------------------------------------------------------------------

        static PSObject ImpliedKey(string path)
        {
            return NewObject("Path", path, "Values", new OrderedDictionary(StringComparer.OrdinalIgnoreCase), "Listed", false);
        }

        static PSObject NewFile(string path, bool folder, bool listed)
        {
            return NewObject("Path", path, "Folder", folder, "Version", null, "ProductVersion", null, "Length", null, "Text", null, "Listed", listed);
        }

        static PSObject ImpliedFolder(string path)
        {
            return NewFile(path, true, false);
        }

        // Adds an entry and every ancestor (made by implied from its path) to a path table whose
        // keys are lower-case; each entry knows its children's names in the order they first appear.
        static void AddTreeEntry(OrderedDictionary table, string path, PSObject entry, Func<string, PSObject> implied)
        {
            string key = path.ToLowerInvariant();
            PSObject known = table[key] as PSObject;
            entry.Properties.Add(new PSNoteProperty("Children", known != null ? Property(known, "Children") : new List<string>()));
            table[key] = entry;
            string parent = WindowsParent(path);
            if (parent == null)
            {
                return;
            }
            string parentKey = parent.ToLowerInvariant();
            if (!table.Contains(parentKey))
            {
                AddTreeEntry(table, parent, implied(parent), implied);
            }
            List<string> siblings = (List<string>)Property((PSObject)table[parentKey], "Children");
            string leaf = WindowsLeaf(path);
            if (!siblings.Contains(leaf))
            {
                siblings.Add(leaf);
            }
        }

        // "cim": "<namespace>:<Class>" -> instances or {"fault", "delayMs", "instances"}, keyed by
        // the namespace's one spelling and the class in lower case.
        public static Hashtable ReadCim(object node, string file)
        {
            Hashtable table = new Hashtable(StringComparer.OrdinalIgnoreCase);
            foreach (PSPropertyInfo member in TableMembers(node, file, "cim"))
            {
                string where = "cim.'" + member.Name + "'";
                int cut = member.Name.LastIndexOf(':');
                if (cut <= 0 || cut == member.Name.Length - 1)
                {
                    throw Fail(file, where, "a key is \"<namespace>:<Class>\", for example \"root/cimv2:Win32_BIOS\"");
                }
                string ns = member.Name.Substring(0, cut);
                string cls = member.Name.Substring(cut + 1);
                string typeName = "Microsoft.Management.Infrastructure.CimInstance#" + ns.Replace('\\', '/') + "/" + cls;
                PSObject entry = NewObject("Instances", new object[0], "Fault", null, "DelayMs", null);
                object value = member.Value;
                object[] list = Bare(value) as object[];
                if (list == null)
                {
                    if (!IsObject(value))
                    {
                        throw Fail(file, where, "expected a list of instances or {\"fault\": ..., \"delayMs\": N}");
                    }
                    list = new object[0];
                    foreach (PSPropertyInfo part in Members(value))
                    {
                        if (Is(part.Name, "fault"))
                        {
                            string fault = Text(part.Value);
                            if (Array.FindIndex(CimFaults, known => string.Equals(known, fault, StringComparison.InvariantCultureIgnoreCase)) < 0)
                            {
                                throw Fail(file, where + ".fault", "'" + fault + "' is not one of " + string.Join(", ", CimFaults));
                            }
                            SetProperty(entry, "Fault", fault);
                        }
                        else if (Is(part.Name, "delayMs"))
                        {
                            object delay = Bare(part.Value);
                            if (!(delay is long) || (long)delay < 0)
                            {
                                throw Fail(file, where + ".delayMs", "expected a whole number of milliseconds");
                            }
                            SetProperty(entry, "DelayMs", delay);
                        }
                        else if (Is(part.Name, "instances"))
                        {
                            list = AsList(part.Value);
                        }
                        else
                        {
                            throw Fail(file, where + "." + part.Name, "unknown key; a class is a list of instances or {\"fault\", \"delayMs\", \"instances\"}");
                        }
                    }
                }
                List<object> instances = new List<object>();
                for (int index = 0; index < list.Length; index++)
                {
                    if (!IsObject(list[index]))
                    {
                        throw Fail(file, where + "[" + index + "]", "expected a JSON object");
                    }
                    instances.Add(Instance(list[index], typeName));
                }
                SetProperty(entry, "Instances", instances.ToArray());
                table[NamespaceKey(ns) + ":" + cls.ToLowerInvariant()] = entry;
            }
            return table;
        }

        // A registry value as the provider gives it: numbers as 32-bit when they fit, lists of
        // texts as multi-strings, lists of numbers as binary; {"type": ..., "value": ...} says the
        // kind itself. An expandable text is read expanded with the machine's environment, as
        // Windows gives it to the reading process.
        static object RegistryValue(object value, IDictionary env, string file, string where)
        {
            if (IsObject(value))
            {
                PSObject typed = PSObject.AsPSObject(value);
                PSPropertyInfo kindMember = typed.Properties["type"];
                PSPropertyInfo rawMember = typed.Properties["value"];
                string kind = Text(kindMember == null ? null : kindMember.Value);
                object raw = rawMember == null ? null : rawMember.Value;
                switch (kind.ToLowerInvariant())
                {
                    case "dword":
                        // Unsigned 32 bits in the file; the script gets .NET's Int32 view, as from
                        // Windows (0xFFFFFFFF reads as -1).
                        object number = Bare(raw);
                        if (!(number is long || number is int) || Convert.ToInt64(number) < 0 || Convert.ToInt64(number) > uint.MaxValue)
                        {
                            throw Fail(file, where, "a dword is a whole number from 0 to 4294967295");
                        }
                        return unchecked((int)(uint)Convert.ToInt64(number));
                    case "qword": return Cast<long>(raw);
                    case "binary": return Cast<byte[]>(AsList(raw));
                    case "string": return Text(raw);
                    case "expand": return ExpandVariables(Text(raw), env);
                    case "multi": return Cast<string[]>(AsList(raw));
                    default: throw Fail(file, where, "a typed value is {\"type\": \"dword|qword|binary|string|expand|multi\", \"value\": ...}");
                }
            }
            object bare = Bare(value);
            if (bare is long)
            {
                long number = (long)bare;
                if (number >= int.MinValue && number <= int.MaxValue)
                {
                    return (int)number;
                }
                return number;
            }
            object[] list = bare as object[];
            if (list != null)
            {
                if (Array.TrueForAll(list, item => Bare(item) is string))
                {
                    return Cast<string[]>(list);
                }
                return Cast<byte[]>(list);
            }
            return value;
        }

        // Each %NAME% of a text replaced by that variable of the environment (names in any letter
        // case); a name the environment lacks stays as written, and its closing % may open the
        // next name, as Windows expands.
        static string ExpandVariables(string text, IDictionary env)
        {
            StringBuilder expanded = new StringBuilder();
            int at = 0;
            while (at < text.Length)
            {
                int open = text.IndexOf('%', at);
                int close = open < 0 ? -1 : text.IndexOf('%', open + 1);
                if (close < 0)
                {
                    expanded.Append(text, at, text.Length - at);
                    break;
                }
                expanded.Append(text, at, open - at);
                string name = text.Substring(open + 1, close - open - 1);
                object found = name.Length > 0 ? env[name] : null;
                if (found != null)
                {
                    expanded.Append((string)found);
                    at = close + 1;
                }
                else
                {
                    expanded.Append('%').Append(name);
                    at = close;
                }
            }
            return expanded.ToString();
        }

        // "registry": key path -> value name -> value, by table form in lower case; parents of a
        // listed key exist; subkeys in the file's order.
        public static OrderedDictionary ReadRegistry(object node, IDictionary env, string file)
        {
            OrderedDictionary keys = new OrderedDictionary(StringComparer.OrdinalIgnoreCase);
            foreach (PSPropertyInfo member in TableMembers(node, file, "registry"))
            {
                string where = "registry.'" + member.Name + "'";
                string path = RegistryPath(member.Name);
                if (path == null)
                {
                    throw Fail(file, where, @"a key path starts with HKLM:\ or HKCU:\");
                }
                OrderedDictionary values = new OrderedDictionary(StringComparer.OrdinalIgnoreCase);
                foreach (PSPropertyInfo part in ObjectMembers(member.Value, file, where))
                {
                    values[part.Name] = RegistryValue(part.Value, env, file, where + ".'" + part.Name + "'");
                }
                PSObject known = keys[path.ToLowerInvariant()] as PSObject;
                if (known != null && (bool)Property(known, "Listed"))
                {
                    throw Fail(file, where, "the key is listed twice");
                }
                AddTreeEntry(keys, path, NewObject("Path", path, "Values", values, "Listed", true), ImpliedKey);
            }
            return keys;
        }

        // "files": path -> {"exists", "folder", "version", "productVersion", "length", "text"}, and the
        // full paths of "commands"; 'C:\' always; parents exist.
        public static OrderedDictionary ReadFiles(object node, IDictionary commands, string file)
        {
            OrderedDictionary files = new OrderedDictionary(StringComparer.OrdinalIgnoreCase);
            AddTreeEntry(files, @"C:\", ImpliedFolder(@"C:\"), ImpliedFolder);
            foreach (PSPropertyInfo member in TableMembers(node, file, "files"))
            {
                string where = "files.'" + member.Name + "'";
                string path = FilePath(member.Name);
                if (path == null)
                {
                    throw Fail(file, where, @"a file path starts with a drive letter, for example C:\Windows\System32\d3d12.dll");
                }
                PSObject entry = NewFile(path, false, true);
                bool exists = true;
                foreach (PSPropertyInfo part in ObjectMembers(member.Value, file, where))
                {
                    if (Is(part.Name, "exists")) exists = Cast<bool>(part.Value);
                    else if (Is(part.Name, "folder")) SetProperty(entry, "Folder", Cast<bool>(part.Value));
                    else if (Is(part.Name, "version")) SetProperty(entry, "Version", Text(part.Value));
                    else if (Is(part.Name, "productVersion")) SetProperty(entry, "ProductVersion", Text(part.Value));
                    else if (Is(part.Name, "length")) SetProperty(entry, "Length", Cast<long>(part.Value));
                    else if (Is(part.Name, "text")) SetProperty(entry, "Text", Text(part.Value));
                    else throw Fail(file, where + "." + part.Name, "unknown key; a file has \"exists\", \"folder\", \"version\", \"productVersion\", \"length\", \"text\"");
                }
                if (Property(entry, "Length") == null && Property(entry, "Text") != null)
                {
                    SetProperty(entry, "Length", (long)Encoding.UTF8.GetByteCount((string)Property(entry, "Text")));
                }
                if (Property(entry, "ProductVersion") == null)
                {
                    SetProperty(entry, "ProductVersion", Property(entry, "Version"));
                }
                if (exists)
                {
                    AddTreeEntry(files, path, entry, ImpliedFolder);
                }
            }
            foreach (object command in commands.Values)
            {
                string path = FilePath(Text(command));
                if (path != null && !files.Contains(path.ToLowerInvariant()))
                {
                    AddTreeEntry(files, path, NewFile(path, false, true), ImpliedFolder);
                }
            }
            return files;
        }

        // "programs": command line -> {"stdout", "stderr", "exitCode", "delayMs"}, by the line's
        // comparing form.
        public static Hashtable ReadPrograms(object node, string file)
        {
            Hashtable programs = new Hashtable(StringComparer.OrdinalIgnoreCase);
            foreach (PSPropertyInfo member in TableMembers(node, file, "programs"))
            {
                string where = "programs.'" + member.Name + "'";
                PSObject answer = NewObject("CommandLine", member.Name, "Stdout", "", "Stderr", "", "ExitCode", 0, "DelayMs", 0);
                foreach (PSPropertyInfo part in ObjectMembers(member.Value, file, where))
                {
                    if (Is(part.Name, "stdout")) SetProperty(answer, "Stdout", Text(part.Value));
                    else if (Is(part.Name, "stderr")) SetProperty(answer, "Stderr", Text(part.Value));
                    else if (Is(part.Name, "exitCode")) SetProperty(answer, "ExitCode", Cast<int>(part.Value));
                    else if (Is(part.Name, "delayMs")) SetProperty(answer, "DelayMs", Cast<long>(part.Value));
                    else throw Fail(file, where + "." + part.Name, "unknown key; a program has \"stdout\", \"stderr\", \"exitCode\", \"delayMs\"");
                }
                programs[CommandLineKey(member.Name)] = answer;
            }
            return programs;
        }

        // ---- the whole file ---------------------------------------------------------------

        static readonly string[] KnownKeys = { "about", "admin", "now", "env", "folders", "osVersion", "powershellVersion", "cim", "registry",
            "programs", "commands", "cmdlets", "files", "net", "cpuFeatures", "displays" };
        static readonly string[] SystemFolderNames = { "System", "SystemX86" };
        static readonly string[] Probes = { "echo", "tcp", "dns" };

        static bool Knows(string[] names, string name)
        {
            return Array.FindIndex(names, known => string.Equals(known, name, StringComparison.CurrentCultureIgnoreCase)) >= 0;
        }

        // A key's value; null when absent.
        static object Value(PSObject root, string key)
        {
            PSPropertyInfo member = root.Properties[key];
            return member == null ? null : member.Value;
        }

        // The machine from the file's parsed top level (ConvertFrom-Json -DateKind String): the
        // small keys checked here, the large tables by their readers, in the order a fault is
        // reported.
        public static PSObject Read(object node, string file)
        {
            if (!IsObject(node))
            {
                throw Fail(file, "the top level", "expected a JSON object");
            }
            PSObject root = PSObject.AsPSObject(node);
            foreach (PSPropertyInfo member in Members(root))
            {
                if (!Knows(KnownKeys, member.Name))
                {
                    throw Fail(file, member.Name, "unknown key; the keys are " + string.Join(", ", KnownKeys));
                }
            }

            // As PowerShell's own [ordered]@{} and @{}: letter case ignored.
            OrderedDictionary env = new OrderedDictionary(StringComparer.OrdinalIgnoreCase);
            object envNode = Value(root, "env");
            if (envNode != null)
            {
                foreach (PSPropertyInfo member in ObjectMembers(envNode, file, "env"))
                {
                    env[member.Name] = Text(member.Value);
                }
            }
            Hashtable folders = new Hashtable(StringComparer.OrdinalIgnoreCase);
            object foldersNode = Value(root, "folders");
            if (foldersNode != null)
            {
                foreach (PSPropertyInfo member in ObjectMembers(foldersNode, file, "folders"))
                {
                    if (!Knows(SystemFolderNames, member.Name))
                    {
                        throw Fail(file, "folders." + member.Name, "unknown folder; the folders are " + string.Join(", ", SystemFolderNames));
                    }
                    folders[member.Name] = Text(member.Value);
                }
            }
            OrderedDictionary commands = new OrderedDictionary(StringComparer.OrdinalIgnoreCase);
            object commandsNode = Value(root, "commands");
            if (commandsNode != null)
            {
                foreach (PSPropertyInfo member in ObjectMembers(commandsNode, file, "commands"))
                {
                    commands[member.Name.ToLowerInvariant()] = Text(member.Value);
                }
            }
            Hashtable cmdlets = new Hashtable(StringComparer.OrdinalIgnoreCase);
            object cmdletsNode = Value(root, "cmdlets");
            if (cmdletsNode != null)
            {
                foreach (PSPropertyInfo member in ObjectMembers(cmdletsNode, file, "cmdlets"))
                {
                    if (IsObject(member.Value))
                    {
                        PSPropertyInfo delay = PSObject.AsPSObject(member.Value).Properties["delayMs"];
                        object ms = delay == null ? null : Bare(delay.Value);
                        if (delay != null && (!(ms is long) || (long)ms < 0 || (long)ms > int.MaxValue))
                        {
                            throw Fail(file, "cmdlets.'" + member.Name + "'.delayMs", "expected a whole number of milliseconds");
                        }
                    }
                    cmdlets[member.Name] = member.Value;
                }
            }
            int[] cpuFeatures = null;
            if (root.Properties["cpuFeatures"] != null)
            {
                // As @($node | Where-Object { $null -ne $_ }): a list spread out, nulls dropped.
                List<object> present = new List<object>();
                foreach (object item in AsList(Value(root, "cpuFeatures")))
                {
                    if (item != null)
                    {
                        present.Add(item);
                    }
                }
                cpuFeatures = Cast<int[]>(present.ToArray());
            }
            object net = Value(root, "net");
            if (net != null)
            {
                foreach (PSPropertyInfo member in ObjectMembers(net, file, "net"))
                {
                    if (!Knows(Probes, member.Name))
                    {
                        throw Fail(file, "net." + member.Name, "unknown probe; the probes are echo, tcp, dns");
                    }
                }
            }
            object now = null;
            object nowNode = Value(root, "now");
            if (nowNode != null)
            {
                DateTime parsed;
                if (!DateTime.TryParseExact(Text(nowNode), "yyyy-MM-ddTHH:mm:ss", CultureInfo.InvariantCulture, DateTimeStyles.None, out parsed))
                {
                    throw Fail(file, "now", "a local time written yyyy-MM-ddTHH:mm:ss is expected");
                }
                now = parsed;
            }

            return NewObject(
                "File", file,
                "About", Text(Value(root, "about")),
                "Admin", LanguagePrimitives.IsTrue(Value(root, "admin")),
                "Now", now,
                "Env", env,
                "Folders", folders,
                "OsVersion", Value(root, "osVersion"),
                "PowerShellVersion", Value(root, "powershellVersion"),
                "Cim", ReadCim(Value(root, "cim"), file),
                "Registry", ReadRegistry(Value(root, "registry"), env, file),
                "Programs", ReadPrograms(Value(root, "programs"), file),
                "Commands", commands,
                "Cmdlets", cmdlets,
                "Files", ReadFiles(Value(root, "files"), commands, file),
                "Net", net,
                "CpuFeatures", cpuFeatures,
                "HasDisplays", root.Properties["displays"] != null,
                "Displays", Value(root, "displays"));
        }

        // Environment names are case-sensitive here: each is set as written, in capitals, and in
        // the spelling Windows uses for the well-known ones.
        static readonly string[] WindowsEnvNames = { "SystemRoot", "SystemDrive", "windir", "ComSpec", "ProgramFiles", "ProgramFiles(x86)",
            "ProgramData", "ProgramW6432", "CommonProgramFiles", "LOCALAPPDATA", "APPDATA", "USERPROFILE", "PUBLIC",
            "TEMP", "TMP", "COMPUTERNAME", "USERNAME", "USERDOMAIN", "PROCESSOR_ARCHITECTURE", "PROCESSOR_IDENTIFIER",
            "NUMBER_OF_PROCESSORS", "OS", "PATHEXT", "firmware_type", "JAVA_HOME" };

        public static void SetEnvironment(IDictionary env)
        {
            foreach (DictionaryEntry variable in env)
            {
                string name = (string)variable.Key;
                string value = (string)variable.Value;
                Environment.SetEnvironmentVariable(name, value);
                Environment.SetEnvironmentVariable(name.ToUpperInvariant(), value);
                foreach (string spelling in WindowsEnvNames)
                {
                    if (string.Equals(spelling, name, StringComparison.OrdinalIgnoreCase))
                    {
                        Environment.SetEnvironmentVariable(spelling, value);
                    }
                }
            }
        }

        // The program names the script may call directly (`netsh.exe ...`): the first word of
        // each recorded command line that is a bare file name of a program, in lower case.
        static readonly Regex ProgramName = new Regex(@"^[\w.-]+\.(exe|com|cmd|bat)$", RegexOptions.IgnoreCase);

        public static string[] ProgramNames(Hashtable programs)
        {
            List<string> names = new List<string>();
            foreach (PSObject answer in programs.Values)
            {
                string first = Blanks.Split(((string)Property(answer, "CommandLine")).Trim())[0];
                string name = first.ToLowerInvariant();
                if (ProgramName.IsMatch(first) && !names.Contains(name))
                {
                    names.Add(name);
                }
            }
            return names.ToArray();
        }

        // ---- one machine per process --------------------------------------------------------

        // The module loads again in every runspace the script starts (the background query): the
        // machine read first is handed out again while its file's text is the same.
        static readonly object Gate = new object();
        static string keptPath;
        static string keptText;
        static object keptMachine;

        public static object Kept(string path, string text)
        {
            lock (Gate)
            {
                return keptPath == path && keptText == text ? keptMachine : null;
            }
        }

        public static void Keep(string path, string text, object machine)
        {
            lock (Gate)
            {
                keptPath = path;
                keptText = text;
                keptMachine = machine;
            }
        }
    }
}
