// Writes the generated page assets (font subsets, raster pictures).
