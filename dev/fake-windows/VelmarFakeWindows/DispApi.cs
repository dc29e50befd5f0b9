// Stand-in for one of the collector's compiled helper types, loaded before the script so that
// its "already loaded" test finds it; it answers from what the fake Windows module hands it.
using System;
using System.Collections.Generic;

public class DispApi
{
    public static List<object[]> Rows = new List<object[]>();
    public static string Failure = null;

    public static List<object[]> GetDisplays()
    {
        if (Failure != null) throw new InvalidOperationException(Failure);
        return new List<object[]>(Rows);
    }
}
