// Stand-in for one of the collector's compiled helper types, loaded before the script so that
// its "already loaded" test finds it; it answers from what the fake Windows module hands it.
using System;
using System.Collections.Generic;

public static class CpuFeat
{
    public static int[] Present = new int[0];

    public static bool IsProcessorFeaturePresent(int feature)
    {
        return Array.IndexOf(Present, feature) >= 0;
    }
}
