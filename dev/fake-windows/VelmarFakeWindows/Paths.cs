// The item cmdlets' answers for registry keys and drive-letter files from the machine's tables,
// compiled: as script, their first calls cost more than the rest of a scan's registry and file
// work. Paths.ps1 keeps each cmdlet's parameters and sends other paths to the real cmdlet; the
// objects here have the members, order and kinds the script reads.
using System;
using System.Collections;
using System.Collections.Generic;
using System.Collections.Specialized;
using System.Management.Automation;
using System.Runtime.CompilerServices;
using System.Text.RegularExpressions;

namespace VelmarFakeWindows
{
    public static class PathItems
    {
        static readonly Regex Digits = new Regex(@"\d+");
        static readonly DateTime WriteTime = new DateTime(2024, 1, 1);

        // The methods of key and file items read their entry from here: one script block each for
        // every item, instead of a closure made per item.
        static readonly ConditionalWeakTable<PSObject, PSObject> Entries = new ConditionalWeakTable<PSObject, PSObject>();
        static readonly ScriptBlock GetValueMethod = ScriptBlock.Create("param($ValueName, $Default) [VelmarFakeWindows.PathItems]::KeyValue($this, $ValueName, $Default)");
        static readonly ScriptBlock GetValueNamesMethod = ScriptBlock.Create(", [VelmarFakeWindows.PathItems]::KeyValueNames($this)");
        static readonly ScriptBlock GetSubKeyNamesMethod = ScriptBlock.Create(", [VelmarFakeWindows.PathItems]::KeySubKeyNames($this)");
        static readonly ScriptBlock NothingMethod = ScriptBlock.Create("");
        static readonly ScriptBlock KeyTextMethod = ScriptBlock.Create("[VelmarFakeWindows.PathItems]::KeyText($this)");
        static readonly ScriptBlock FileTextMethod = ScriptBlock.Create("[VelmarFakeWindows.PathItems]::FileText($this)");

        static object Property(PSObject entry, string name)
        {
            return entry.Properties[name].Value;
        }

        static bool IsKey(PSObject entry)
        {
            return entry.Properties["Values"] != null;
        }

        static bool IsContainer(PSObject entry)
        {
            return IsKey(entry) || LanguagePrimitives.IsTrue(Property(entry, "Folder"));
        }

        static IDictionary Values(PSObject entry)
        {
            return (IDictionary)Property(entry, "Values");
        }

        static List<string> Children(PSObject entry)
        {
            return (List<string>)Property(entry, "Children");
        }

        static string EntryPath(PSObject entry)
        {
            return (string)Property(entry, "Path");
        }

        static bool Like(string text, string pattern)
        {
            return WildcardPattern.Get(pattern, WildcardOptions.IgnoreCase).IsMatch(text);
        }

        static bool HasWildcard(string path)
        {
            return WildcardPattern.ContainsWildcardCharacters(path);
        }

        static void AddNote(PSObject item, string name, object value)
        {
            item.Properties.Add(new PSNoteProperty(name, value));
        }

        static void AddMethod(PSObject item, string name, ScriptBlock body)
        {
            item.Members.Add(new PSScriptMethod(name, body), true);
        }

        public static bool IsWindowsPath(string path)
        {
            return MachineFile.RegistryPath(path) != null || MachineFile.FilePath(path) != null;
        }

        // The form PSPath and PSParentPath give a table path in.
        public static string ProviderPath(string path)
        {
            if (path.StartsWith("HKLM:", StringComparison.Ordinal))
            {
                return @"Microsoft.PowerShell.Core\Registry::HKEY_LOCAL_MACHINE" + path.Substring(5).TrimEnd('\\');
            }
            if (path.StartsWith("HKCU:", StringComparison.Ordinal))
            {
                return @"Microsoft.PowerShell.Core\Registry::HKEY_CURRENT_USER" + path.Substring(5).TrimEnd('\\');
            }
            return @"Microsoft.PowerShell.Core\FileSystem::" + path;
        }

        // The machine's entry for a path (registry key, file or folder), or null.
        static PSObject Find(PSObject machine, string path)
        {
            string key = MachineFile.RegistryPath(path);
            if (key != null)
            {
                return ((IDictionary)Property(machine, "Registry"))[key.ToLowerInvariant()] as PSObject;
            }
            string file = MachineFile.FilePath(path);
            if (file != null)
            {
                return ((IDictionary)Property(machine, "Files"))[file.ToLowerInvariant()] as PSObject;
            }
            return null;
        }

        static PSObject FindChild(PSObject machine, PSObject entry, string child)
        {
            return Find(machine, EntryPath(entry).TrimEnd('\\') + "\\" + child);
        }

        // The entries a path names: one for a plain path, the matching children for a wildcard in
        // the last step ('...\Uninstall\*').
        static List<PSObject> Resolve(PSObject machine, string path, bool literal)
        {
            List<PSObject> found = new List<PSObject>();
            if (literal || !HasWildcard(path))
            {
                PSObject entry = Find(machine, path);
                if (entry != null)
                {
                    found.Add(entry);
                }
                return found;
            }
            string parentPath = MachineFile.WindowsParent(path);
            string pattern = MachineFile.WindowsLeaf(path);
            if (parentPath == null || HasWildcard(parentPath))
            {
                throw new InvalidOperationException("fake-windows: wildcards only in the last step of a path: " + path);
            }
            PSObject parent = Find(machine, parentPath);
            if (parent == null)
            {
                return found;
            }
            foreach (string name in Children(parent))
            {
                if (Like(name, pattern))
                {
                    found.Add(FindChild(machine, parent, name));
                }
            }
            return found;
        }

        static ErrorRecord NotFound(string path)
        {
            ItemNotFoundException exception = new ItemNotFoundException("Cannot find path '" + path + "' because it does not exist.");
            return new ErrorRecord(exception, "PathNotFound", ErrorCategory.ObjectNotFound, path);
        }

        static void AddItemNotes(PSObject item, PSObject entry)
        {
            string path = EntryPath(entry);
            string parent = MachineFile.WindowsParent(path);
            AddNote(item, "PSPath", ProviderPath(path));
            if (parent != null)
            {
                AddNote(item, "PSParentPath", ProviderPath(parent));
            }
            AddNote(item, "PSChildName", MachineFile.WindowsLeaf(path));
        }

        static PSObject RegistryValues(PSObject entry, string[] names)
        {
            PSObject item = new PSObject();
            IDictionary values = Values(entry);
            foreach (DictionaryEntry value in values)
            {
                string name = (string)value.Key;
                if (names == null || Array.Exists(names, pattern => Like(name, pattern)))
                {
                    AddNote(item, name, value.Value);
                }
            }
            AddItemNotes(item, entry);
            string path = EntryPath(entry);
            AddNote(item, "PSDrive", path.Substring(0, 4));
            AddNote(item, "PSProvider", @"Microsoft.PowerShell.Core\Registry");
            return item;
        }

        // A registry key as Get-Item and Get-ChildItem give it, with RegistryKey's reading methods.
        static PSObject RegistryKeyItem(PSObject entry)
        {
            string path = EntryPath(entry);
            string hive = path.StartsWith("HKLM", StringComparison.Ordinal) ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
            IDictionary values = Values(entry);
            PSObject item = new PSObject();
            AddNote(item, "Name", hive + path.Substring(5).TrimEnd('\\'));
            AddNote(item, "Property", ValueNames(values));
            AddNote(item, "SubKeyCount", Children(entry).Count);
            AddNote(item, "ValueCount", values.Count);
            AddNote(item, "PSIsContainer", true);
            AddItemNotes(item, entry);
            item.TypeNames.Insert(0, "Microsoft.Win32.RegistryKey");
            Entries.AddOrUpdate(item, entry);
            AddMethod(item, "GetValue", GetValueMethod);
            AddMethod(item, "GetValueNames", GetValueNamesMethod);
            AddMethod(item, "GetSubKeyNames", GetSubKeyNamesMethod);
            AddMethod(item, "Close", NothingMethod);
            AddMethod(item, "Dispose", NothingMethod);
            AddMethod(item, "ToString", KeyTextMethod);
            return item;
        }

        static string[] ValueNames(IDictionary values)
        {
            string[] names = new string[values.Count];
            values.Keys.CopyTo(names, 0);
            return names;
        }

        static PSObject EntryOf(PSObject item)
        {
            PSObject entry;
            if (!Entries.TryGetValue(item, out entry))
            {
                throw new InvalidOperationException("fake-windows: this item was not made by the fake Windows");
            }
            return entry;
        }

        public static object KeyValue(PSObject item, object name, object fallback)
        {
            IDictionary values = Values(EntryOf(item));
            string text = (string)LanguagePrimitives.ConvertTo(name, typeof(string));
            return values.Contains(text) ? values[text] : fallback;
        }

        public static string[] KeyValueNames(PSObject item)
        {
            return ValueNames(Values(EntryOf(item)));
        }

        public static string[] KeySubKeyNames(PSObject item)
        {
            return Children(EntryOf(item)).ToArray();
        }

        public static string KeyText(PSObject item)
        {
            return (string)Property(item, "Name");
        }

        public static string FileText(PSObject item)
        {
            return EntryPath(EntryOf(item));
        }

        static int[] VersionParts(object version)
        {
            int[] parts = new int[4];
            MatchCollection numbers = Digits.Matches((string)LanguagePrimitives.ConvertTo(version, typeof(string)));
            for (int i = 0; i < Math.Min(4, numbers.Count); i++)
            {
                parts[i] = (int)LanguagePrimitives.ConvertTo(numbers[i].Value, typeof(int));
            }
            return parts;
        }

        static PSObject FileVersionInfo(PSObject entry)
        {
            int[] parts = VersionParts(Property(entry, "Version"));
            int[] productParts = VersionParts(Property(entry, "ProductVersion"));
            PSObject info = new PSObject();
            AddNote(info, "FileName", EntryPath(entry));
            AddNote(info, "FileVersion", Property(entry, "Version"));
            AddNote(info, "ProductVersion", Property(entry, "ProductVersion"));
            AddNote(info, "FileMajorPart", parts[0]);
            AddNote(info, "FileMinorPart", parts[1]);
            AddNote(info, "FileBuildPart", parts[2]);
            AddNote(info, "FilePrivatePart", parts[3]);
            AddNote(info, "ProductMajorPart", productParts[0]);
            AddNote(info, "ProductMinorPart", productParts[1]);
            AddNote(info, "ProductBuildPart", productParts[2]);
            AddNote(info, "ProductPrivatePart", productParts[3]);
            return info;
        }

        // A file or folder as Get-Item and Get-ChildItem give it (the members the script may read).
        static PSObject FileItem(PSObject entry)
        {
            string path = EntryPath(entry);
            bool folder = LanguagePrimitives.IsTrue(Property(entry, "Folder"));
            string leaf = MachineFile.WindowsLeaf(path);
            int dot = leaf.LastIndexOf('.');
            PSObject item = new PSObject();
            AddNote(item, "Name", leaf);
            AddNote(item, "FullName", path);
            AddNote(item, "BaseName", dot > 0 && !folder ? leaf.Substring(0, dot) : leaf);
            AddNote(item, "Extension", dot >= 0 && !folder ? leaf.Substring(dot) : "");
            AddNote(item, "DirectoryName", MachineFile.WindowsParent(path));
            AddNote(item, "PSIsContainer", folder);
            AddNote(item, "Exists", true);
            AddNote(item, "Length", folder ? null : LanguagePrimitives.ConvertTo(Property(entry, "Length"), typeof(long)));
            AddNote(item, "LastWriteTime", WriteTime);
            AddNote(item, "VersionInfo", folder ? null : FileVersionInfo(entry));
            AddItemNotes(item, entry);
            item.TypeNames.Insert(0, folder ? "System.IO.DirectoryInfo" : "System.IO.FileInfo");
            Entries.AddOrUpdate(item, entry);
            AddMethod(item, "ToString", FileTextMethod);
            return item;
        }

        static PSObject PathItem(PSObject entry)
        {
            return IsKey(entry) ? RegistryKeyItem(entry) : FileItem(entry);
        }

        // The answers are handed back for the script function to write: objects that a function's
        // $PSCmdlet.WriteObject writes reach the caller wrapped, unlike its plain output. Here
        // errors come in between, in their order, for the function to write.
        public static List<object> GetItemProperty(PSObject machine, string path, bool literal, string[] names)
        {
            List<object> answers = new List<object>();
            List<PSObject> entries = Resolve(machine, path, literal);
            if (entries.Count == 0 && (literal || !HasWildcard(path)))
            {
                answers.Add(NotFound(path));
                return answers;
            }
            foreach (PSObject entry in entries)
            {
                if (!IsKey(entry))
                {
                    continue;
                }
                IDictionary values = Values(entry);
                if (names != null)
                {
                    string missing = Array.Find(names, name => !HasWildcard(name) && !values.Contains(name));
                    if (missing != null)
                    {
                        PSArgumentException exception = new PSArgumentException("Property " + missing + " does not exist at path " + ProviderPath(EntryPath(entry)) + ".");
                        answers.Add(new ErrorRecord(exception, "System.Management.Automation.PSArgumentException", ErrorCategory.InvalidArgument, missing));
                        continue;
                    }
                }
                else if (values.Count == 0)
                {
                    continue;
                }
                answers.Add(RegistryValues(entry, names));
            }
            return answers;
        }

        public static bool TestPath(PSObject machine, string path, bool literal, string pathType)
        {
            foreach (PSObject entry in Resolve(machine, path, literal))
            {
                bool container = IsContainer(entry);
                if (pathType == "Any" || (pathType == "Container" && container) || (pathType == "Leaf" && !container))
                {
                    return true;
                }
            }
            return false;
        }

        // The items, or none and the error written.
        public static List<object> GetItem(PSCmdlet cmdlet, PSObject machine, string path, bool literal)
        {
            List<object> items = new List<object>();
            List<PSObject> entries = Resolve(machine, path, literal);
            if (entries.Count == 0)
            {
                cmdlet.WriteError(NotFound(path));
            }
            foreach (PSObject entry in entries)
            {
                items.Add(PathItem(entry));
            }
            return items;
        }

        // A file's recorded text, or null and the error written (no such file, a folder, or a
        // file recorded without its text, which reads as one nobody may open).
        public static string GetContent(PSCmdlet cmdlet, PSObject machine, string path)
        {
            PSObject entry = Find(machine, path);
            if (entry == null || IsContainer(entry))
            {
                cmdlet.WriteError(NotFound(path));
                return null;
            }
            string text = Property(entry, "Text") as string;
            if (text == null)
            {
                UnauthorizedAccessException exception = new UnauthorizedAccessException("Access to the path '" + path + "' is denied.");
                cmdlet.WriteError(new ErrorRecord(exception, "GetContentReaderUnauthorizedAccessError", ErrorCategory.PermissionDenied, path));
            }
            return text;
        }

        // As `$patterns | Where-Object { $leaf -like $_ }` taken as true or false.
        static bool AnyLike(string leaf, string[] patterns)
        {
            return LanguagePrimitives.IsTrue(Array.FindAll(patterns, pattern => Like(leaf, pattern)));
        }

        public static List<object> GetChildItem(PSCmdlet cmdlet, PSObject machine, string path, bool literal, bool recurse, bool directory, bool file,
            string filter, string[] include, string[] exclude, bool name)
        {
            List<object> items = new List<object>();
            List<PSObject> entries = Resolve(machine, path, literal);
            if (entries.Count == 0)
            {
                cmdlet.WriteError(NotFound(path));
                return items;
            }
            bool wildcard = !literal && HasWildcard(path);
            List<PSObject> queue = new List<PSObject>();
            foreach (PSObject entry in entries)
            {
                if (wildcard || !IsContainer(entry))
                {
                    queue.Add(entry);
                }
                else
                {
                    foreach (string child in Children(entry))
                    {
                        queue.Add(FindChild(machine, entry, child));
                    }
                }
            }
            for (int i = 0; i < queue.Count; i++)
            {
                PSObject entry = queue[i];
                bool container = IsContainer(entry);
                if (recurse && container)
                {
                    foreach (string child in Children(entry))
                    {
                        queue.Add(FindChild(machine, entry, child));
                    }
                }
                string leaf = MachineFile.WindowsLeaf(EntryPath(entry));
                if (directory && !container) continue;
                if (file && container) continue;
                if (!string.IsNullOrEmpty(filter) && !Like(leaf, filter)) continue;
                if (LanguagePrimitives.IsTrue(include) && !AnyLike(leaf, include)) continue;
                if (LanguagePrimitives.IsTrue(exclude) && AnyLike(leaf, exclude)) continue;
                items.Add(name ? (object)leaf : PathItem(entry));
            }
            return items;
        }
    }
}
