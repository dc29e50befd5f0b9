// Built for the build's own use only (scripts/start-markup.mjs), never part of the page.
import { renderToString } from "react-dom/server";
import { StartPage } from "./startPage";

export const startMarkup = (): string => renderToString(<StartPage />);
