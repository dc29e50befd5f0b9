export type * from "./report";
export type * from "./live";
export type * from "./app";
