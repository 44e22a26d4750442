// A download refused by the server, as its status line says it.
export const httpStatus = (response) => `HTTP ${response.status}${response.statusText ? ' ' + response.statusText : ''}`;
