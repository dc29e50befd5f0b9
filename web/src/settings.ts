// Page settings: product facts shown in the frame.
import { display } from "./lib/faces";

// The product name is set in the display face (title bar, about panel).
export const PRODUCT_NAME = display("Velmar · 环境检测");
export const FIGURE_NAME = "Velmar";
export const MAKER_NAME = "Tarnwell";
export const FALLBACK_VERSION = "1.2.0";
export const HomepageUrl = "https://tarnwell.dev/";
export const RepositoryUrl = "https://github.com/tarnwell/velmar";

export const homepageHost = new URL(HomepageUrl).host;
export const repositoryText = RepositoryUrl.replace(/^[a-z][a-z0-9+.-]*:\/\//i, "");
