/* Codes that all three reader libraries share: the reader's status and error codes, and
 * the code bytes callers pass to the MIFARE, ISO 15693 and reader operations. tavi.h,
 * tavi_usb.h and function.h include this header; each names its own result codes.
 * examples/ holds a short first client for each library. */
#ifndef READER_CODES_H
#define READER_CODES_H

/* ReaderStatus: the status byte of every reply. Any other nonzero value is handed to the
 * caller as the result, as received. */
enum {
    READER_STATUS_SUCCESS = 0x00, /* the reply's data follow */
    READER_STATUS_FAILURE = 0x01  /* a reader error code follows (see below) */
};

/* ReaderErrorCode: after status 01 most operations copy this byte to the start of an output
 * buffer; each header says which. 86, 88, 8D and 8E carry no meaning. */
enum {
    READER_ERROR_PARAMETERS_SET = 0x80,        /* command carried out, parameters set */
    READER_ERROR_SET_FAILED = 0x81,            /* setting the parameters failed */
    READER_ERROR_TIMEOUT = 0x82,               /* the card or the reader did not answer in time */
    READER_ERROR_NO_CARD = 0x83,               /* no card in the field */
    READER_ERROR_CARD_DATA = 0x84,             /* data received from the card were wrong */
    READER_ERROR_INPUT = 0x85,                 /* wrong input parameter or command format */
    READER_ERROR_UNKNOWN = 0x87,               /* unknown error */
    READER_ERROR_COMMAND_PARAMETER = 0x89,     /* parameter or format of the command wrong */
    READER_ERROR_BLOCK_INIT = 0x8A,            /* error while initialising a block */
    READER_ERROR_ANTICOLLISION = 0x8B,         /* wrong serial number during anticollision */
    READER_ERROR_AUTHENTICATION = 0x8C,        /* authentication with the key failed */
    READER_ERROR_UNDEFINED_COMMAND = 0x8F,     /* the reader does not define this command */
    READER_ERROR_CARD_UNSUPPORTED = 0x90,      /* the card does not support this command */
    READER_ERROR_COMMAND_FORMAT = 0x91,        /* the command format is wrong */
    READER_ERROR_FLAGS_UNSUPPORTED = 0x92,     /* the option in the flags byte is not supported */
    READER_ERROR_NO_SUCH_BLOCK = 0x93,         /* the block does not exist */
    READER_ERROR_LOCKED = 0x94,                /* the object is locked and cannot be changed */
    READER_ERROR_LOCK_FAILED = 0x95,           /* the lock operation did not succeed */
    READER_ERROR_WRITE_FAILED = 0x96           /* the write operation did not succeed */
};

/* MifareMode: the mode argument of the MIFARE Classic block and value operations
 * (MF_Read, MF_Write, MF_InitValue, MF_Dec, MF_Inc, MF_Restore, API_PCDRead, QXL_Read, ...).
 * OR the two bits: READER_MIFARE_ALL_CARDS | READER_MIFARE_KEY_B. */
enum {
    READER_MIFARE_IDLE_CARDS = 0x00, /* bit 0 clear: only cards not halted */
    READER_MIFARE_ALL_CARDS = 0x01,  /* bit 0 set: every card in the field */
    READER_MIFARE_KEY_A = 0x00,      /* bit 1 clear: authenticate with key A */
    READER_MIFARE_KEY_B = 0x02       /* bit 1 set: authenticate with key B */
};

/* RequestCode: the ISO 14443 A request byte, passed as the mode of MF_Getsnr, GET_SNR and
 * function's MF_Request. (MF_Request of the tavi builds takes 0 for all cards, 1 for idle.) */
enum {
    READER_REQUEST_IDLE = 0x26, /* only cards not halted answer */
    READER_REQUEST_ALL = 0x52   /* every card in the field answers */
};

/* The halt argument of MF_Getsnr, GET_SNR and TYPEB_SFZSNR. */
enum {
    READER_LEAVE_ACTIVE = 0x00, /* the card stays selected */
    READER_HALT_AFTER_READ = 0x01 /* the card is halted after its serial number is read */
};

/* The mode argument of the MIFARE Ultralight operations. */
enum {
    READER_ULTRALIGHT_IDLE = 0x00, /* only cards not halted */
    READER_ULTRALIGHT_ALL = 0x01   /* every card in the field */
};

/* Iso15693Flags: the ISO 15693 request flags, passed through to the tag. */
enum {
    READER_ISO15693_PLAIN = 0x02,     /* high data rate, no UID: any tag in the field answers */
    READER_ISO15693_ADDRESSED = 0x22, /* high data rate, address flag: the 8-byte UID is sent */
    READER_ISO15693_OPTION = 0x42,    /* high data rate, option flag */
    READER_ISO15693_SELECTED_OPTION = 0x52 /* high data rate, select and option flags */
};

/* The baud-rate codes of SetBandrate and API_SetBandrate. A reader starts at 9600. */
enum {
    READER_BAUD_9600 = 0,
    READER_BAUD_19200 = 1,
    READER_BAUD_38400 = 2,
    READER_BAUD_57600 = 3,
    READER_BAUD_115200 = 4
};

/* Fixed sizes of what the operations read and write. */
enum {
    READER_SERIAL_NUMBER_REPLY_SIZE = 9, /* GetSerNum: the reader's address, then its 8-byte serial number */
    READER_MIFARE_SERIAL_SIZE = 4,       /* MIFARE Classic card serial number */
    READER_MIFARE_KEY_SIZE = 6,          /* MIFARE Classic key (the transport key is six FF) */
    READER_MIFARE_BLOCK_SIZE = 16,       /* one MIFARE Classic block */
    READER_MIFARE_VALUE_SIZE = 4,        /* a value, least significant byte first */
    READER_ULTRALIGHT_SERIAL_SIZE = 7,   /* MIFARE Ultralight serial number */
    READER_ULTRALIGHT_PAGE_SIZE = 4,     /* one Ultralight page */
    READER_ISO15693_UID_SIZE = 8,        /* ISO 15693 UID, lowest byte first */
    READER_ID_CARD_SERIAL_SIZE = 8       /* resident ID card serial number */
};

#endif
