// The about record answered by `app_info`.
export interface AppInfo {
  name: string;
  version: string;
  author: string;
  homepage: string;
  buildDate: string;
}
