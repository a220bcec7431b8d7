// The empty second base some dialogs carry; it adds nothing.
#pragma once

class CPublicInterface {};
